/*
 * Tests the path from a picture file's bytes to its pixels: reading the header, checking it
 * against the limits, decoding, and doing so on another thread. PictureFiles supplies both good
 * files and ones patched to declare something else. The direct tests call ReadPictureHeader and
 * DecodePicture and look at the reason given on refusal; the last one queues work on a
 * PictureDecoder and collects the answers by pumping it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "PictureFiles.h"
#include "platform/engine/Log.h"
#include "platform/present/ImageApi.h"
#include "platform/present/PictureDecoder.h"
#include "platform/present/PictureSprites.h"

namespace tc::platform {
namespace {

using testing::PictureFiles;
using Kind = PictureFiles::Kind;

TEST(PictureDecodingTest, EachFormatMeantDecodesAndTellsItsSizeFirst) {
  struct Case {
    const char* name;
    std::string file;
    PictureFormat format;
    int side;
  };
  const Case cases[] = {
      {"PNG", PictureFiles::Written(Kind::Png, 150, 150), PictureFormat::Png, 150},
      {"JPEG", PictureFiles::Written(Kind::Jpeg, 150, 150), PictureFormat::Jpeg, 150},
      {"BMP", PictureFiles::Written(Kind::Bmp, 150, 150), PictureFormat::Bmp, 150},
      {"GIF", PictureFiles::Gif(), PictureFormat::Gif, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PictureHeader header;
    std::string why;
    // Asserted rather than expected, so a failure ends the test with its reason before the size
    // checks; the picture below is asserted because it is dereferenced next.
    ASSERT_TRUE(ReadPictureHeader(c.file, header, &why)) << why;
    EXPECT_EQ(header.format, c.format);
    EXPECT_EQ(header.width, c.side);
    EXPECT_EQ(header.height, c.side);
    const auto picture = DecodePicture(c.file, PictureLimits{}, &why);
    ASSERT_TRUE(picture) << why;
    EXPECT_EQ(picture->width, c.side);
    // Four bytes a pixel with no row padding: 150 × 150 × 4 = 90000, and 4 for the GIF.
    EXPECT_EQ(picture->rgba->size(), static_cast<size_t>(c.side * c.side * 4));
  }
}

// What comes from outside may say anything: a picture over the limits is refused on what its
// header says, before a pixel is decoded, and anything but the four formats meant is refused
// unread. Each reason names what was refused.
// The picture library is opened on first use; without it nothing is read or written, and
// the one error says which library is missing however often it is asked for.
TEST(PictureDecodingTest, AMissingPictureLibraryIsOneErrorNamingIt) {
  EXPECT_NE(LoadImageApi(), nullptr) << "the installed library opens";
  const std::string absent = "libSDL2_image-absent.so.0";
  LogCapture log;
  // Asked twice on purpose: both calls must fill in the error text, yet the log may hold one error
  // only.
  for (int i = 0; i < 2; ++i) {
    std::string error;
    EXPECT_EQ(LoadImageApi(&error, absent), nullptr);
    EXPECT_NE(error.find(absent), std::string::npos) << error;
  }
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
  EXPECT_TRUE(log.Contains("pictures are neither read nor written"));
}

TEST(PictureDecodingTest, PicturesBeyondTheLimitsAreRefusedOnTheirHeader) {
  struct Case {
    const char* name;
    std::string file;
    const char* reason;
  };
  // Good 8 × 8 files to patch; apart from the changed bytes the cases made from them stay well
  // formed, so the refusal comes from the change.
  const std::string png = PictureFiles::Written(Kind::Png, 8, 8);
  const std::string jpeg = PictureFiles::Written(Kind::Jpeg, 8, 8);
  const std::string bmp = PictureFiles::Written(Kind::Bmp, 8, 8);
  // Each reason is a fragment the message must contain, so a file refused for some other cause
  // fails the case. The 4294967295 width shows that sizes are kept unsigned, where a signed 32-bit
  // value would read as -1. The BMP's 64 bytes still include its size fields at offsets 18 to 25.
  // In the last case the header says a harmless 8 × 8, but a megabyte of zeros after it puts the
  // file over the size limit.
  const Case cases[] = {
      {"a PNG declaring 50000 x 50000", PictureFiles::Declaring(Kind::Png, png, 50000, 50000),
       "declaring 50000 x 50000 pixels, over 1024"},
      {"a PNG declaring 4 billion pixels wide",
       PictureFiles::Declaring(Kind::Png, png, 0xFFFFFFFFu, 1), "declaring 4294967295 x 1 pixels"},
      {"a JPEG declaring 60000 x 60000", PictureFiles::Declaring(Kind::Jpeg, jpeg, 60000, 60000),
       "declaring 60000 x 60000 pixels"},
      {"a BMP of 64 bytes declaring 32639 x 32639",
       PictureFiles::Declaring(Kind::Bmp, bmp, 32639, 32639).substr(0, 64),
       "declaring 32639 x 32639 pixels"},
      {"a GIF screen of 65535 x 65535", PictureFiles::GifDeclaring(65535, 65535, false),
       "declaring 65535 x 65535 pixels"},
      {"a GIF of a small screen with a huge image", PictureFiles::GifDeclaring(40000, 3, true),
       "declaring 40000 x 3 pixels"},
      {"a JPEG scanned 500 times", PictureFiles::ScannedOver(500), "a JPEG of 500 scans, over 64"},
      {"a JPEG whose height comes with its data", PictureFiles::Declaring(Kind::Jpeg, jpeg, 8, 0),
       "height comes only with its data"},
      {"an SVG of 6000 x 6000", PictureFiles::Svg(6000, 6000), "not a PNG, JPEG, BMP or GIF"},
      {"a text", "hello, no picture here", "not a PNG, JPEG, BMP or GIF"},
      {"a PNG signature and nothing else", png.substr(0, 8), "a PNG without its header"},
      {"over 1 MB", png + std::string(size_t{1} << 20, '\0'), "a file of"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    EXPECT_FALSE(DecodePicture(c.file, PictureLimits{}, &why));
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  }
}

// The decoder works on a thread of its own and answers on the thread that pumps it.
TEST(PictureDecodingTest, TheDecoderDecodesOffTheCallersThreadAndAnswersWhenPumped) {
  PictureDecoder decoder;
  std::vector<PictureDecoder::Result> results;
  const auto keep = [&](PictureDecoder::Result&& r) { results.push_back(std::move(r)); };
  // The good picture is queued first and the refused one second; the checks on results[0] and
  // results[1] rely on answers arriving in that order.
  decoder.Decode(PictureFiles::Written(Kind::Png, 150, 150), PictureLimits{}, keep);
  decoder.Decode(
      PictureFiles::Declaring(Kind::Png, PictureFiles::Written(Kind::Png, 8, 8), 50000, 50000),
      PictureLimits{}, keep);
  // Still two even if the worker has already finished, because a request counts until Pump
  // delivers its answer.
  EXPECT_EQ(decoder.InFlight(), 2);
  // Bounded, so a lost answer fails the assertion below instead of hanging: at most 100 waits of
  // 50 ms, about 5 s.
  for (int i = 0; i < 100 && results.size() < 2; ++i) {
    decoder.WaitForAnswer(std::chrono::milliseconds(50));
    decoder.Pump();
  }
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(decoder.InFlight(), 0);
  ASSERT_TRUE(results[0].picture) << results[0].error;
  EXPECT_EQ(results[0].picture->width, 150);
  EXPECT_FALSE(results[1].picture);
  // The refused picture carries a thread id as well, so its header was not checked on the caller's
  // thread either.
  for (const auto& r : results) EXPECT_NE(r.decodedOn, std::this_thread::get_id());
}

}  // namespace
}  // namespace tc::platform
