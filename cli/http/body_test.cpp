/*
 * Runs BodySink without a connection: raw bytes are cut into pieces, appended until one is
 * refused, and then closed with Finish. What is compared is the body kept and the text of the
 * first failure, since a body that breaks off still keeps its decoded start. Gzip input is made
 * with zlib itself or written out by hand where the stream has to be broken or empty. Small limits
 * passed to the constructor make the bounds cheap to reach.
 */
#include "cli/http/body.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace http {
namespace {

// The output has at least deflateBound bytes of room, so a single deflate call with Z_FINISH can
// end the stream; it is then cut to the bytes written.
std::string gzip(const std::string& text) {
  z_stream s{};
  EXPECT_EQ(deflateInit2(&s, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&s, text.size()) + 64, '\0');
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  s.avail_in = static_cast<uInt>(text.size());
  s.next_out = reinterpret_cast<Bytef*>(out.data());
  s.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

// Feeds the bytes in pieces of `piece`, as they may come off the wire.
std::string feed(BodySink& sink, const std::string& raw, size_t piece, std::string* error) {
  // An empty input skips the loop and reaches Finish alone. The error is written only on failure,
  // so the caller must pass it in empty.
  for (size_t i = 0; i < raw.size(); i += piece) {
    if (auto s = sink.Append(std::string_view(raw).substr(i, piece)); !s.ok()) {
      *error = s.error().message;
      return sink.Body();
    }
  }
  if (auto s = sink.Finish(); !s.ok()) *error = s.error().message;
  return sink.Body();
}

// The cut gzip case loses six bytes of the eight-byte gzip trailer: the whole text is decoded, yet
// the stream never reports its end, so Finish fails.
TEST(BodySinkTest, DecodesAndBoundsBodies) {
  const std::string text = R"({"backups":[{"id":"b-1"}]})";
  const std::string big(300000, 'a');  // inflates to more than one output chunk
  const std::string packed = gzip(text);
  // A gzip header, then empty stored blocks: bytes on the wire, nothing decoded.
  std::string nothing("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10);
  // The length 5 is needed because the literal starts with a NUL and would otherwise give an empty
  // string. In all 10 + 200 * 5 = 1010 bytes, well past the limit of 100 used below.
  for (int i = 0; i < 200; ++i) nothing += std::string("\0\0\0\xff\xff", 5);
  struct Case {
    const char* name;
    bool gzip;
    std::string raw;
    size_t limit;
    std::string body;   // the decoded prefix kept
    std::string error;  // "" when the body is whole
  } cases[] = {
      {"plain", false, text, kMaxBodyBytes, text, ""},
      {"gzip", true, packed, kMaxBodyBytes, text, ""},
      {"gzip, long", true, gzip(big), kMaxBodyBytes, big, ""},
      {"two gzip members", true, packed + gzip("more"), kMaxBodyBytes, text + "more", ""},
      {"empty gzip answer", true, "", kMaxBodyBytes, "", ""},
      {"plain at the limit", false, "12345", 5, "12345", ""},
      {"plain past the limit", false, "123456", 5, "12345", "response body larger than 5 bytes"},
      {"gzip past the limit after decoding", true, gzip(big), 1000, big.substr(0, 1000),
       "response body larger than 1000 bytes"},
      {"gzip cut", true, packed.substr(0, packed.size() - 6), kMaxBodyBytes, text,
       "unexpected EOF"},
      {"gzip decoding to nothing, past the limit on the wire", true, nothing, 100, "",
       "response body larger than 100 bytes"},
      {"gzip decoding to nothing, within the limit", true, nothing, kMaxBodyBytes, "",
       "unexpected EOF"},
      // A gzip header, then a block of the reserved type.
      {"corrupt gzip", true, std::string("\x1f\x8b\x08\0\0\0\0\0\0\x03\xff\xff", 12), kMaxBodyBytes,
       "", "gzip: invalid data"},
  };
  for (const auto& k : cases) {
    // One byte at a time splits the gzip header and trailer across calls; 1 MiB exceeds every
    // input here, so each arrives in one call.
    for (size_t piece : {size_t{1}, size_t{7}, size_t{1} << 20}) {
      BodySink sink(k.gzip, k.limit);
      std::string error;
      std::string got = feed(sink, k.raw, piece, &error);
      if (k.error.empty()) {
        EXPECT_EQ(error, "") << k.name << " / " << piece;
        EXPECT_EQ(got, k.body) << k.name << " / " << piece;
      } else {
        // Only the start is compared, because zlib's own message may follow in parentheses.
        EXPECT_EQ(error.substr(0, k.error.size()), k.error) << k.name << " / " << piece;
        EXPECT_LE(got.size(), k.limit) << k.name;
        EXPECT_EQ(got, k.body.substr(0, got.size())) << k.name << " / " << piece;
      }
    }
  }
}

TEST(BodySinkTest, TheDefaultLimitIsNamedInMiB) {
  BodySink sink(false);
  std::string mib(size_t{1} << 20, 'x');
  core::Status last;
  // 256 pieces fill the limit exactly and still succeed; the 257th finds no room and fails.
  for (int i = 0; i < 257 && last.ok(); ++i) last = sink.Append(mib);
  ASSERT_FALSE(last.ok());
  EXPECT_EQ(last.error().message, "response body larger than 256 MiB");
  EXPECT_EQ(sink.Body().size(), kMaxBodyBytes);
  // Nothing more is taken after the failure.
  EXPECT_FALSE(sink.Append("y").ok());
  EXPECT_EQ(sink.Body().size(), kMaxBodyBytes);
}

TEST(BodySinkTest, FramingCountsTowardsTheLimit) {
  BodySink sink(false, 10);
  EXPECT_TRUE(sink.Framing(6).ok());
  // Framing took 6 of the 10 bytes, so 4 of these 5 are kept before the failure.
  auto s = sink.Append("12345");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message, "response body larger than 10 bytes");
  EXPECT_EQ(sink.Body(), "1234");

  BodySink framingOnly(false, 10);
  EXPECT_TRUE(framingOnly.Framing(10).ok());
  EXPECT_FALSE(framingOnly.Framing(1).ok());
  EXPECT_EQ(framingOnly.Body(), "");
}

// The whole trimmed value must match, so a list such as gzip, br is not taken for gzip.
TEST(BodySinkTest, GzipIsRecognisedByItsNames) {
  for (const char* v : {"gzip", "GZIP", " x-gzip "}) EXPECT_TRUE(IsGzipEncoding(v)) << v;
  for (const char* v : {"", "deflate", "gzip, br", "identity"})
    EXPECT_FALSE(IsGzipEncoding(v)) << v;
}

}  // namespace
}  // namespace http
