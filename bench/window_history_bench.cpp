// Decode throughput of the window methods 3 and 6 and the history methods 4
// and 5, in MB/s of output, on streams generated token by token.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "common/console.h"
#include "common/stream.h"
#include "methods/bit_reader.h"
#include "methods/history/decoder.h"
#include "methods/method_table.h"
#include "methods/window/decoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Also written into each stream as its 32-bit size field, so it has to fit in 32 bits.
constexpr uint32_t kOutputSize = 8 << 20;

// Fields most significant bit first, no alignment.
struct BitPacker {
  Bytes bytes;
  uint64_t pending = 0;
  int pending_bits = 0;
  void put(uint32_t value, int width) {
    // At most 7 bits are left over from earlier calls, so a 32-bit field makes 39 and fits. The
    // 64-bit one keeps the mask valid at width 32. For example, put(1, 1) and then put(0x65, 8)
    // make the nine bits 1 0110 0101: 0xB2 goes out and a single 1 stays pending.
    pending = (pending << width) | (value & ((uint64_t{1} << width) - 1));
    pending_bits += width;
    while (pending_bits >= 8) {
      pending_bits -= 8;
      bytes.push_back(static_cast<uint8_t>(pending >> pending_bits));
    }
    pending &= (uint64_t{1} << pending_bits) - 1;
  }
  Bytes finish() {
    // The last bits are moved to the top of the byte and padded with zeros: a single pending 1
    // becomes 0x80. Nothing is reset, so call this once, after the last put.
    if (pending_bits > 0) bytes.push_back(static_cast<uint8_t>(pending << (8 - pending_bits)));
    return bytes;
  }
};

// A window stream of kOutputSize bytes: literals with the given share (in
// percent), otherwise copies of `shortest` to `longest` bytes from anywhere in
// the window.
struct WindowShape {
  const char* name;
  // For a coded stream this must be above 8, since literals take the first 256 codes.
  uint32_t position_bits;
  uint32_t length_bits;
  uint32_t literal_percent;
  uint32_t shortest;
  // Must fit in length_bits, as put cuts off higher bits: 20 fits in 5 bits, 255 in 8.
  uint32_t longest;
};

const WindowShape kWindowShapes[] = {
    {"literals", 12, 4, 100, 0, 0},
    {"text_like_copies_3_to_20", 12, 5, 30, 3, 20},
    {"short_copies_1_to_4", 12, 3, 20, 1, 4},
    {"long_copies_64_to_255", 15, 8, 10, 64, 255},
};

Bytes window_stream(const WindowShape& shape, bool coded) {
  std::mt19937 rng(3);
  BitPacker bits;
  bits.put(kOutputSize, 32);
  bits.put(shape.position_bits, 8);
  bits.put(shape.length_bits, 8);
  // In the coded form literals and positions share one code space, so 12 bits leave 4096 - 256 =
  // 3840 positions, sent as codes 256 to 4095.
  uint32_t window_size = (1u << shape.position_bits) - (coded ? 256 : 0);
  int p = static_cast<int>(shape.position_bits), l = static_cast<int>(shape.length_bits);
  for (uint32_t done = 0; done < kOutputSize;) {
    uint32_t left = kOutputSize - done;
    // Near the end, where the longest copy might not fit, only literals are written, so the
    // lengths add up to exactly kOutputSize. At 100 percent this branch is always taken, and the
    // zero lengths of the "literals" shape are never used.
    if (rng() % 100 < shape.literal_percent || left < shape.longest) {
      uint8_t byte = static_cast<uint8_t>("etaoin shrdlu"[rng() % 13]);
      if (coded) {
        // No flag bit: a code below 256 is the literal itself. With 12 position bits it costs 12
        // bits, against 9 in the flagged form.
        bits.put(byte, p);
      } else {
        bits.put(1, 1);
        bits.put(byte, 8);
      }
      done += 1;
      continue;
    }
    uint32_t length = shape.shortest + rng() % (shape.longest - shape.shortest + 1);
    // Drawn from the whole window however little has been output, so early copies can name places
    // not yet written.
    uint32_t position = rng() % window_size;
    if (coded) {
      bits.put(256 + position, p);
    } else {
      bits.put(0, 1);
      bits.put(position, p);
    }
    bits.put(length, l);
    done += length;
  }
  return bits.finish();
}

// A history stream of kOutputSize symbols, literals with the given share.
struct HistoryShape {
  const char* name;
  uint32_t index_bits;
  uint32_t literal_percent;
};

const HistoryShape kHistoryShapes[] = {
    {"literals", 8, 100},
    {"half_indexes", 8, 50},
    {"indexes", 4, 0},
};

Bytes history_stream(const HistoryShape& shape) {
  std::mt19937 rng(4);
  BitPacker bits;
  bits.put(kOutputSize, 32);
  bits.put(shape.index_bits, 8);
  // Each round yields one output byte, as a 9-bit literal or as a flag and an index. With 4-bit
  // indexes only, that is 5 bits per byte, a ratio of about 0.63; literals only give about 1.13.
  for (uint32_t done = 0; done < kOutputSize; ++done) {
    if (rng() % 100 < shape.literal_percent) {
      bits.put(1, 1);
      bits.put(static_cast<uint8_t>(rng()), 8);
    } else {
      bits.put(0, 1);
      bits.put(rng() % (1u << shape.index_bits), static_cast<int>(shape.index_bits));
    }
  }
  return bits.finish();
}

void run_core(benchmark::State& state, BitStreamDecoder decode, const Bytes& stream) {
  static CountingOutStream sink;
  for (auto _ : state) {
    MemoryInStream in;
    memory_in_init(&in, stream.data(), stream.size());
    // The reader is rebuilt along with its input, so no bits carry over from the previous
    // iteration.
    BitReader reader;
    bit_reader_init(&reader, &in.in);
    counting_out_init(&sink);
    DecodeResult result = decode(silent(), &reader, &sink.out);
    if (result.status != kDecodeDone || counting_out_total(&sink) != kOutputSize)
      state.SkipWithError("decoded wrongly");
    benchmark::DoNotOptimize(sink.buffer[0]);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kOutputSize));
  state.counters["ratio"] = static_cast<double>(stream.size()) / kOutputSize;
}

// The method table's file entry, file to file.
void run_file(benchmark::State& state, int16_t method, const Bytes& stream) {
  time_decode_file(state, method, stream, kOutputSize);
}

void add(const std::string& name, BitStreamDecoder decode, Bytes (*make)(const void*),
         const void* shape) {
  // Captured by value because the benchmark runs after add has returned; `shape` is copied only as
  // a pointer and must outlive the run, as the static tables do.
  benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& s) {
    // All benchmarks added here share these two statics, so one stream is kept at a time. Repeated
    // calls of one benchmark reuse it, and a different name replaces it before the timed loop.
    static std::string made_for;
    static Bytes stream;
    if (made_for != name) {
      stream = make(shape);
      made_for = name;
    }
    run_core(s, decode, stream);
  })->Unit(benchmark::kMillisecond);
}

void register_all() {
  for (const WindowShape& w : kWindowShapes) {
    add(
        std::string("BM_WindowDecode/") + w.name, window_decode,
        [](const void* s) { return window_stream(*static_cast<const WindowShape*>(s), false); },
        &w);
    add(
        std::string("BM_CodedWindowDecode/") + w.name, coded_window_decode,
        [](const void* s) { return window_stream(*static_cast<const WindowShape*>(s), true); }, &w);
  }
  for (const HistoryShape& h : kHistoryShapes) {
    // `shape` travels as an untyped pointer so that add serves both tables; the cast here must
    // match the table the pointer comes from. Both history decoders get streams from the same
    // maker and shape, hence identical bytes.
    auto make = [](const void* s) { return history_stream(*static_cast<const HistoryShape*>(s)); };
    add(std::string("BM_HistoryDecode/") + h.name, history_decode, make, &h);
    add(std::string("BM_LiteralHistoryDecode/") + h.name, literal_history_decode, make, &h);
  }
  benchmark::RegisterBenchmark("BM_WindowDecodeFile/text_like_copies_3_to_20",
                               [](benchmark::State& s) {
                                 // The stream is generated anew on each call, but before the timed
                                 // loop starts.
                                 run_file(s, kMethodWindow, window_stream(kWindowShapes[1], false));
                               })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark(
      "BM_HistoryDecodeFile/half_indexes",
      [](benchmark::State& s) { run_file(s, kMethodHistory, history_stream(kHistoryShapes[1])); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

[[maybe_unused]] const int kRegistered = (register_all(), 0);

}  // namespace
