#include "decode/inflate.h"

#include <string.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "extract/session.h"
#include "platform/ui_scripted.h"
#include "base/abort.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/zip_writer.h"

// Deflate with a parameter change before each piece, so that one stream mixes
// stored (level 0), fixed-code (Z_FIXED) and dynamic-code blocks.
struct Piece {
  std::string data;
  int level;
  int strategy;
};

static std::string DeflatePieces(const std::vector<Piece>& pieces) {
  z_stream z = {};
  deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(1 << 22, '\0');
  z.next_out = (Bytef*)&out[0];
  z.avail_out = (uInt)out.size();
  for (size_t i = 0; i < pieces.size(); i++) {
    deflateParams(&z, pieces[i].level, pieces[i].strategy);
    z.next_in = (Bytef*)pieces[i].data.data();
    z.avail_in = (uInt)pieces[i].data.size();
    deflate(&z, i + 1 == pieces.size() ? Z_FINISH : Z_BLOCK);
  }
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// A stream whose valid blocks decode to `data` and then meets a block of the
// reserved type 3.
static std::string StreamWithBadBlockAfter(const std::string& data) {
  z_stream z = {};
  deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(data.size() + 1024, '\0');
  z.next_in = (Bytef*)data.data();
  z.avail_in = (uInt)data.size();
  z.next_out = (Bytef*)&out[0];
  z.avail_out = (uInt)out.size();
  deflate(&z, Z_SYNC_FLUSH);  // byte-aligned, not final
  out.resize(z.total_out);
  deflateEnd(&z);
  return out + '\x07';  // final bit, block type 3
}

class InflateTest : public EngineTest {
 protected:
  // Extracts one Deflate entry with the given compressed bytes.
  int ExtractStream(const std::string& data, const std::string& compressed) {
    ZipEntryRecipe entry;
    entry.name = "out.bin";
    entry.data = data;
    entry.compressedOverride = true;
    entry.compressed = compressed;
    UseImage(BuildZip({entry}));
    return Run();
  }
};

TEST_F(InflateTest, MixedBlockTypesInAnyOrder) {
  Piece stored{TextBytes(3000, 1), 0, Z_DEFAULT_STRATEGY};
  Piece fixed{TextBytes(5000, 2), 6, Z_FIXED};
  Piece dynamic{TextBytes(7000, 3), 9, Z_DEFAULT_STRATEGY};
  std::vector<std::vector<Piece>> orders = {
      {stored, fixed, dynamic}, {dynamic, stored, fixed}, {fixed, dynamic, stored}};
  for (const auto& order : orders) {
    std::string data;
    for (const Piece& piece : order) data += piece.data;
    EXPECT_EQ(0, ExtractStream(data, DeflatePieces(order))) << LastBox();
    EXPECT_EQ(data, ReadOut("out.bin"));
  }
}

// Noise repeated at distance 20000: its matches straddle the point at 32768
// where the window is handed over and refilled from its start.
TEST_F(InflateTest, BackReferencesAcrossTheWindowHandOver) {
  std::string noise = NoiseBytes(20000, 5);
  std::string data = noise + noise + noise + TextBytes(200000, 6);
  EXPECT_EQ(0, ExtractStream(data, DeflateRaw(data)));
  EXPECT_EQ(data, ReadOut("out.bin"));
}

TEST_F(InflateTest, StreamOfExactlyOneWindow) {
  std::string data = TextBytes(32768, 8);
  EXPECT_EQ(0, ExtractStream(data, DeflateRaw(data)));
  EXPECT_EQ(data, ReadOut("out.bin"));
}

// Invalid data or exhausted input after 40000 bytes: the stream did not
// end where the entry does, and the file is not kept.
TEST_F(InflateTest, FailuresLeaveNoFile) {
  std::string data = NoiseBytes(40000, 4);
  std::string valid = DeflateRaw(data);
  struct Case { const char* what; std::string compressed; } cases[] = {
      {"type 3 block", StreamWithBadBlockAfter(data)},
      {"exhausted input", valid.substr(0, valid.size() - 100)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kAbortFailed, ExtractStream(data, c.compressed)) << c.what;
    EXPECT_FALSE(OutExists("out.bin")) << c.what;
    EXPECT_EQ(0u, LastBox().find("ZIP damaged: file " + TargetPath("out.bin") +
                                 ": its data do not end"))
        << LastBox();
  }
}

// Compressed bytes after the final block are damage: the entry's data do
// not end where its stream does.
TEST_F(InflateTest, EntryLongerThanItsStream) {
  std::string data = TextBytes(10000, 9);
  ZipEntryRecipe entry;
  entry.name = "out.bin";
  entry.data = data;
  entry.compressedOverride = true;
  entry.compressed = DeflateRaw(data) + std::string(5000, 'z');
  ZipEntryRecipe next;
  next.name = "next";
  next.data = "after";
  UseImage(BuildZip({entry, next}));
  EXPECT_EQ(kAbortFailed, Run());
  EXPECT_FALSE(OutExists("out.bin"));
  EXPECT_FALSE(OutExists("next"));
  EXPECT_EQ(0u, LastBox().find("ZIP damaged: file " + TargetPath("out.bin")));
}

TEST_F(InflateTest, MemorySinkFillsTheBufferAndNothingElse) {
  std::string data = TextBytes(5000, 3);
  std::string compressed = DeflateRaw(data);
  std::vector<uint8_t> buffer(6000, 0);
  EXPECT_EQ(0, InflateToMemory((const uint8_t*)compressed.data(),
                               (uint32_t)compressed.size(), buffer.data(), 6000));
  EXPECT_EQ(0, memcmp(data.data(), buffer.data(), data.size()));
  EXPECT_EQ(0u, g_session.bytesWritten);
  EXPECT_EQ(0, g_ui.pumps);

  // A stream longer than the buffer stops at its end.
  std::vector<uint8_t> small(1000 + 16, 0xAA);
  EXPECT_EQ(0, InflateToMemory((const uint8_t*)compressed.data(),
                               (uint32_t)compressed.size(), small.data(), 1000));
  EXPECT_EQ(0, memcmp(data.data(), small.data(), 1000));
  EXPECT_EQ(0xAA, small[1000]);
}

// A source that hands out its bytes a few at a time, and a sink that keeps
// what it was given and the size of each batch.
struct TrickleSource {
  const std::string* bytes;
  size_t at;
  size_t step;
};

static uint32_t Trickle(void* descriptor, const uint8_t** data) {
  TrickleSource* source = (TrickleSource*)descriptor;
  size_t left = source->bytes->size() - source->at;
  size_t count = left < source->step ? left : source->step;
  *data = (const uint8_t*)source->bytes->data() + source->at;
  source->at += count;
  return (uint32_t)count;
}

struct RecordingSink {
  std::string bytes;
  std::vector<uint32_t> batches;
};

static void Record(void* descriptor, const uint8_t* data, uint32_t length) {
  RecordingSink* sink = (RecordingSink*)descriptor;
  sink->bytes.append((const char*)data, length);
  sink->batches.push_back(length);
}

// However the source splits its bytes, the sink gets whole windows and then
// the rest; a source that ends early fails the stream.
TEST_F(InflateTest, SourceInSmallPiecesSinkInWholeWindows) {
  std::string data = NoiseBytes(40000, 7) + TextBytes(30000, 7);
  std::string compressed = DeflateRaw(data);
  for (size_t step : {(size_t)1, (size_t)7, (size_t)4096, compressed.size()}) {
    TrickleSource source = {&compressed, 0, step};
    RecordingSink sink;
    EXPECT_EQ(0, InflateStream(Trickle, &source, Record, &sink)) << step;
    EXPECT_EQ(data, sink.bytes) << step;
    EXPECT_EQ((std::vector<uint32_t>{32768, 32768, 70000 - 65536}), sink.batches)
        << step;
  }
  std::string cut = compressed.substr(0, compressed.size() / 2);
  TrickleSource source = {&cut, 0, 100};
  RecordingSink sink;
  EXPECT_NE(0, InflateStream(Trickle, &source, Record, &sink));
  EXPECT_EQ(0u, sink.bytes.size() % 32768);
}

TEST_F(InflateTest, FreshStateAfterAFailedStream) {
  std::string garbage = "\x07\x01\x02";
  std::vector<uint8_t> buffer(100);
  EXPECT_NE(0, InflateToMemory((const uint8_t*)garbage.data(), 3, buffer.data(), 100));
  std::string truncated = DeflateRaw(TextBytes(50000)).substr(0, 300);
  EXPECT_NE(0, InflateToMemory((const uint8_t*)truncated.data(),
                               (uint32_t)truncated.size(), buffer.data(), 100));
  std::string good = DeflateRaw("fresh");
  EXPECT_EQ(0, InflateToMemory((const uint8_t*)good.data(), (uint32_t)good.size(),
                               buffer.data(), 100));
  EXPECT_EQ(0, memcmp("fresh", buffer.data(), 5));
}
