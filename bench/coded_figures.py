#!/usr/bin/env python3
"""bench/coded_figures.py BUILD WAV FACTOR...

Bits per sample of a WAV file (16-bit PCM, 44-byte header) packed at
redparam 0 with each FACTOR and coded by spqz, beside the packed file with
`xz -9` and beside the simplest lossy alternative at the same SNR, for the
standard restore and for the midpoint one (spqunpack --midpoint): the
samples rounded to k bits (k = 2..16), then `flac -8`, interpolated along
that curve over k. Needs flac and xz; takes minutes (plain Python).
BUILD is the build directory holding compressor/spqpack,
expander/spqunpack and converter/spqz.

The noise-like and music-like recordings of the table in docs/coded-form.md
(noise.wav, music60.wav) and the 10-minute stereo file of
bench/coded_speed.sh (music.wav) are made by bench/make_recordings.sh, the
same bytes on every run.
"""
import array, math, os, subprocess, sys, tempfile, wave
build, wav = sys.argv[1], sys.argv[2]
factors = [float(f) for f in sys.argv[3:]]
def samples(path):
    with open(path, 'rb') as f: data = f.read()
    a = array.array('h'); a.frombytes(data[44:44 + (len(data) - 44) // 2 * 2]); return a
orig = samples(wav); n = len(orig)
sig = sum(x * x for x in orig)
def snr(other):
    noise = sum((x - y) ** 2 for x, y in zip(orig, other))
    return 99.0 if noise == 0 else 10 * math.log10(sig / noise)
tmp = tempfile.mkdtemp()
hdr = open(wav, 'rb').read(44)
base = []
for k in range(2, 17):
    step = 1 << (16 - k)
    r = array.array('h', (max(-32768, min(32767, int(round(x / step)) * step)) for x in orig))
    p = os.path.join(tmp, 'r.wav'); open(p, 'wb').write(hdr + r.tobytes())
    subprocess.run(['flac', '-8', '-s', '-f', '-o', p + '.flac', p], check=True)
    base.append((snr(r), os.path.getsize(p + '.flac') * 8 / n))
def baseline_at(s):
    pts = sorted(base)
    for (s0, b0), (s1, b1) in zip(pts, pts[1:]):
        if s0 <= s <= s1: return b0 + (b1 - b0) * (s - s0) / (s1 - s0)
    return float('nan')
print(f"{'factor':>8} {'SNR dB':>7} {'SPQZ b/s':>9} {'xz b/s':>7} {'base b/s':>8} {'SPQZ/base':>9} {'SPQZ/xz':>7}"
      f" {'mid dB':>7} {'base b/s':>8} {'SPQZ/base':>9}")
for f in factors:
    w = os.path.join(tmp, 'in.wav'); os.system(f'cp {wav} {w}')
    subprocess.run([f'{build}/compressor/spqpack', 'in.wav', '0', str(f)], cwd=tmp, check=True, stdout=subprocess.DEVNULL)
    spq = os.path.join(tmp, 'in.SPQ')
    subprocess.run([f'{build}/converter/spqz', '-k', '-f', spq], check=True)
    z = os.path.getsize(spq + 'Z') * 8 / n
    x = len(subprocess.run(['xz', '-9', '-T6', '-c', spq], check=True, capture_output=True).stdout) * 8 / n
    os.remove(w)
    subprocess.run([f'{build}/expander/spqunpack', spq], cwd=tmp, check=True, stdout=subprocess.DEVNULL)
    s = snr(samples(w)); b = baseline_at(s)
    # The same file restored at the midpoint (spqunpack --midpoint).
    os.remove(w)
    subprocess.run([f'{build}/expander/spqunpack', '--midpoint', spq], cwd=tmp, check=True,
                   stdout=subprocess.DEVNULL)
    sm = snr(samples(w)); bm = baseline_at(sm)
    print(f"{f:8.4g} {s:7.2f} {z:9.3f} {x:7.3f} {b:8.3f} {z / b:9.2f} {z / x:7.2f}"
          f" {sm:7.2f} {bm:8.3f} {z / bm:9.2f}", flush=True)
