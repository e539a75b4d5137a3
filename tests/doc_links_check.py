#!/usr/bin/env python3
"""tests/doc_links_check.py SOURCE_DIR

Checks every relative link of README.md and docs/*.md: the file or folder it
names must exist, and an anchor (#...) must be a heading of the page it points
to, spelt as GitHub spells heading anchors. Links to web addresses are not
followed. Prints each broken link and ends with status 1 if there is one.
"""
import pathlib
import re
import sys

LINK = re.compile(r'!?\[(?:[^\]\\]|\\.)*\]\(([^)\s]+)(?:\s+"[^"]*")?\)')
HEADING = re.compile(r'^(#{1,6})\s+(.*?)\s*#*\s*$')


def without_code(text):
    """The text with fenced blocks and code spans blanked, so that examples
    that look like links are not taken for links."""
    lines, fenced = [], False
    for line in text.split('\n'):
        if line.lstrip().startswith('```'):
            fenced = not fenced
            lines.append('')
        else:
            lines.append('' if fenced else re.sub(r'`[^`]*`', '``', line))
    return '\n'.join(lines)


def slug(heading):
    """GitHub's anchor of a heading: lower case, punctuation dropped
    (letters, digits, '-' and '_' kept), each space a '-'."""
    text = re.sub(r'\[([^\]]*)\]\([^)]*\)', r'\1', heading).lower()
    return ''.join(c for c in text if c.isalnum() or c in '-_ ').replace(' ', '-')


def anchors(page):
    seen, result = {}, set()
    fenced = False
    for line in page.read_text(encoding='utf-8').split('\n'):
        if line.lstrip().startswith('```'):
            fenced = not fenced
            continue
        match = None if fenced else HEADING.match(line)
        if match:
            base = slug(match.group(2))
            count = seen.get(base, 0)
            seen[base] = count + 1
            result.add(base if count == 0 else f'{base}-{count}')
    return result


def broken_links(page):
    for target in LINK.findall(without_code(page.read_text(encoding='utf-8'))):
        if re.match(r'^[a-z][a-z0-9+.-]*:', target):
            continue
        path, _, anchor = target.partition('#')
        linked = (page.parent / path).resolve() if path else page
        if not linked.exists():
            yield target, 'no such file'
        elif anchor and linked.suffix == '.md' and anchor not in anchors(linked):
            yield target, 'no such heading'


def main():
    source = pathlib.Path(sys.argv[1])
    pages = [source / 'README.md'] + sorted((source / 'docs').glob('*.md'))
    faults = 0
    for page in pages:
        for target, why in broken_links(page):
            print(f'{page.relative_to(source)}: ({target}): {why}')
            faults += 1
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
