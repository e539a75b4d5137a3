// Learns the tables of context states with which every segment of a
// version-2 coded file starts, one per variant of the model: codes the
// blocks of the packed files named on the command line through one block
// model of the variant, every context starting at one half, and writes
// each context's estimate averaged over the whole material (taken after
// every 64th block), so that no one file, the last one, sets it: two
// bytes, little-endian, in the order of BlockModel::forEachContext; the
// standard variant's table, then the steady one's.
//
//   train_contexts OUT.bin PACKED.SPQ...
//
// make_trained_contexts.sh makes the training material and runs it.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "codec/packed_format.h"
#include "spqz/block_model.h"
#include "spqz/memory_stream.h"
#include "spqz/range_coder.h"
#include "spqz/raw_bits.h"

namespace {

using namespace spq;

std::vector<std::uint8_t> fileBytes(const char* name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) throw std::runtime_error(std::string(name) + ": cannot be read");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Appends variant's table, learnt from the packed files, to table.
void learn(spqz::ModelVariant variant, const std::vector<const char*>& names,
           std::vector<std::uint8_t>& table) {
  spqz::BlockModel model;
  std::vector<std::uint8_t> start(2 * spqz::BlockModel::kContextCount, 0);
  for (std::size_t i = 1; i < start.size(); i += 2) start[i] = 0x80;  // 32768: one half
  model.startSegment(variant, start);
  std::vector<double> sums(spqz::BlockModel::kContextCount, 0.0);
  std::uint64_t blocks = 0;
  std::uint64_t snapshots = 0;
  spqz::MemorySink discarded;
  spqz::ByteWriter out(discarded);
  spqz::RangeEncoder coder(out);
  std::vector<std::uint8_t> raw;
  spqz::RawBitWriter rawBits(raw);
  for (const char* name : names) {
    const std::vector<std::uint8_t> packed = fileBytes(name);
    for (std::size_t at = packed::kHeaderSize; at + packed::kBlockBytes <= packed.size();
         at += packed::kBlockBytes) {
      model.encode(coder, rawBits, packed.data() + at);
      raw.clear();
      if (++blocks % 64 == 0) {
        std::size_t i = 0;
        model.forEachContext([&](spqz::AdaptiveBit& b) { sums[i++] += b.estimate(); });
        ++snapshots;
      }
    }
    discarded.bytes().clear();
  }
  if (snapshots == 0) throw std::runtime_error("fewer than 64 blocks to learn from");
  for (const double sum : sums) {
    const auto estimate = static_cast<std::uint16_t>(std::lround(sum / snapshots));
    table.push_back(static_cast<std::uint8_t>(estimate));
    table.push_back(static_cast<std::uint8_t>(estimate >> 8));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: train_contexts OUT.bin PACKED.SPQ...\n";
    return 2;
  }
  try {
    const std::vector<const char*> names(argv + 2, argv + argc);
    std::vector<std::uint8_t> table;
    learn(spqz::ModelVariant::Standard, names, table);
    learn(spqz::ModelVariant::Steady, names, table);
    std::ofstream file(argv[1], std::ios::binary);
    file.write(reinterpret_cast<const char*>(table.data()),
               static_cast<std::streamsize>(table.size()));
    if (!file.flush()) throw std::runtime_error(std::string(argv[1]) + ": cannot be written");
  } catch (const std::exception& e) {
    std::cerr << "train_contexts: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
