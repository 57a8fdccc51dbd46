// Images through the root handler, over each place they are kept (files beside the content file,
// memory, the database): the upload table, what is served and how, and one image read through a
// second database instance.

#include "web/media_endpoints.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "store/media_database.hpp"
#include "store/media_store.hpp"
#include "support/image_samples.hpp"
#include "support/layers.hpp"
#include "support/postgres_cluster.hpp"
#include "web/app.hpp"
#include "web/web_fixture.hpp"

namespace vemra {
namespace {

using testing_web::field;
using testing_web::Fields;
using testing_web::request;

// Small, so that a body over the limit is cheap to build, and far below the room the stores in
// places() have, so that a refusal for size cannot be confused with a full store.
constexpr std::size_t kMaxBytes = 4096;

// Runs the same requests against three kinds of image store behind otherwise equal Apps. The
// database comes from the base class, the folder is made for the test, and one DemoAuth is shared
// by the Apps so that a single token works in each of them.
class MediaEndpoints : public vemra::testing::MigratedDatabase {
 protected:
  // The base class has to succeed first, or the test stops here without a database. The process id
  // keeps test processes running side by side out of each other's folder, and the removal clears
  // what an earlier process with the same id may have left.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MigratedDatabase::SetUp());
    folder =
        std::filesystem::temp_directory_path() / ("vemra-media-web-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  // Each place images are kept, by name.
  std::map<std::string, std::shared_ptr<MediaStore>> places() {
    auto files = openMediaFolder(realFileSystem(), (folder / "content.json.media").string());
    EXPECT_TRUE(files) << files.error().message;
    return {{"files", std::move(*files)},
            {"memory", mediaInMemory(1024 * 1024)},
            {"database", mediaInDatabase(url, 1024 * 1024)}};
  }

  std::unique_ptr<App> appOver(std::shared_ptr<MediaStore> media) {
    return std::make_unique<App>(
        AppParts{.store = std::make_shared<testing_web::FakeStore>(),
                 .answers = testing_web::freshAnswers(std::make_shared<testing_web::FakeStore>()),
                 .sso = std::make_shared<testing_web::FakeVerifier>(),
                 .demo = demo,
                 .media = std::move(media),
                 .mediaMaxBytes = kMaxBytes},
        "https://app.example");
  }

  // An empty type sends no Content-Type header at all, which is a different case from sending an
  // empty one.
  http::Response upload(const App& root, const Fields& who, std::string_view type,
                        std::string body) {
    Fields fields = who;
    if (!type.empty()) fields.emplace_back("Content-Type", type);
    return testing_web::serve(root, request("POST", "/api/media", {}, fields, std::move(body)));
  }

  std::filesystem::path folder;
  std::shared_ptr<DemoAuth> demo =
      std::make_shared<DemoAuth>(std::map<std::string, std::string>{{"zadu", "zadu-Pass"}});
  // Must stay below demo: members are initialised in declaration order, and this one logs in
  // through it.
  const Fields zadu = {
      {"Authorization", "Bearer " + demo->login("zadu", "zadu-Pass").value().token}};
};

// Wraps the bytes as the single file part of a multipart body. The boundary is fixed, so the
// request's Content-Type has to name b0undary too. The line break before the closing boundary
// belongs to the delimiter and not to the file, so the stored image is exactly the bytes given.
std::string formOf(std::string_view type, std::string_view bytes) {
  return "--b0undary\r\nContent-Disposition: form-data; name=\"file\"; filename=\"x\"\r\n"
         "Content-Type: " +
         std::string(type) + "\r\n\r\n" + std::string(bytes) + "\r\n--b0undary--\r\n";
}

// The address follows from the bytes and the kind alone, so a test can name an image before it is
// uploaded, or one that never will be.
std::string urlOf(std::string_view bytes, ImageKind kind) {
  return "/media/" + *mediaNameOf(bytes, kind);
}

TEST_F(MediaEndpoints, UploadsAreTakenOrRefusedAlikeWhereverImagesAreKept) {
  const std::string png = testing::pngOf(640, 480);
  const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\"><script/></svg>";
  // An empty answer means that the body is not compared. The declared type and the bytes must
  // agree, else 415; bytes that start as the declared kind but cannot be read give 400. A PNG cut
  // to 20 bytes, for instance, keeps its signature and width but loses its height. A side of
  // 12'000 is accepted and 12'001 is not.
  const struct {
    const char* name;
    bool signedIn;
    std::string type;
    std::string body;
    unsigned status;
    std::string answer;
  } cases[] = {
      {"png", true, "image/png", png, 201,
       R"({"url":")" + urlOf(png, ImageKind::Png) + R"(","width":640,"height":480,"bytes":)" +
           std::to_string(png.size()) + "}\n"},
      {"jpeg", true, "image/jpeg", testing::jpegOf(33, 44), 201, ""},
      {"gif", true, "image/gif", testing::gifOf(1, 2), 201, ""},
      {"webp", true, "image/webp", testing::webpOf(12'000, 12'000), 201, ""},
      {"type with parameters", true, "Image/PNG; q=1", testing::pngOf(3, 3), 201, ""},
      {"form part", true, "multipart/form-data; boundary=\"b0undary\"",
       formOf("image/gif", testing::gifOf(7, 8)), 201, ""},
      {"a type that lies", true, "image/jpeg", png, 415,
       "{\"error\":\"unsupported media type\"}\n"},
      {"form part that lies", true, "multipart/form-data; boundary=b0undary",
       formOf("image/webp", png), 415, "{\"error\":\"unsupported media type\"}\n"},
      {"svg", true, "image/svg+xml", svg, 415, "{\"error\":\"unsupported media type\"}\n"},
      {"svg called png", true, "image/png", svg, 415, "{\"error\":\"unsupported media type\"}\n"},
      {"no type", true, "", png, 415, "{\"error\":\"unsupported media type\"}\n"},
      {"truncated header", true, "image/png", png.substr(0, 20), 400,
       "{\"error\":\"invalid image\"}\n"},
      {"truncated file", true, "image/jpeg", testing::jpegOf(9, 9).substr(0, 20), 400,
       "{\"error\":\"invalid image\"}\n"},
      {"huge dimensions", true, "image/png", testing::pngOf(12'001, 1), 400,
       "{\"error\":\"invalid image\"}\n"},
      {"broken form", true, "multipart/form-data; boundary=b0undary", "--b0undary\r\nx", 400,
       "{\"error\":\"invalid multipart body\"}\n"},
      {"over the size limit", true, "image/png", testing::pngOf(5, 5) + std::string(kMaxBytes, 'x'),
       413, "{\"error\":\"request body too large\"}\n"},
      {"no identity", false, "image/png", png, 401, "{\"error\":\"authentication required\"}\n"},
  };
  // The whole table runs against each store, so status and answer cannot depend on where images
  // are kept.
  for (auto& [place, media] : places()) {
    const auto root = appOver(media);
    for (const auto& c : cases) {
      SCOPED_TRACE(place + ": " + c.name);
      const http::Response w = upload(*root, c.signedIn ? zadu : Fields{}, c.type, c.body);
      EXPECT_EQ(w.result_int(), c.status) << w.body();
      if (!c.answer.empty()) {
        EXPECT_EQ(w.body(), c.answer);
      }
      if (c.status != 201) continue;
      EXPECT_TRUE(w.body().starts_with(R"({"url":"/media/)")) << w.body();
      // The text {"url":" is 8 characters long, so the address starts at index 8 and runs to the
      // next quote.
      const std::string url = w.body().substr(8, w.body().find('"', 8) - 8);
      const http::Response served = testing_web::serve(*root, request("GET", url));
      EXPECT_EQ(served.result_int(), 200u);
      // The byte count is the last member, so the number follows the last colon, and stoul stops
      // at the closing brace. It has to equal what is served, which for the form upload shows that
      // the framing was not stored.
      EXPECT_EQ(served.body().size(), std::stoul(w.body().substr(w.body().rfind(':') + 1)));
    }
  }
}

TEST_F(MediaEndpoints, TheSameBytesTwiceAreOneImageUnderOneAddress) {
  const std::string png = testing::pngOf(20, 10);
  for (auto& [place, media] : places()) {
    SCOPED_TRACE(place);
    const auto root = appOver(media);
    const http::Response first = upload(*root, zadu, "image/png", png);
    const http::Response again = upload(*root, zadu, "image/png", png);
    EXPECT_EQ(first.result_int(), 201u);
    EXPECT_EQ(again.result_int(), 201u);
    EXPECT_EQ(first.body(), again.body());
    // Asks the store itself, since both uploads answer 201 and the replies alone cannot show that
    // the second one wrote nothing new.
    EXPECT_EQ(media->put(*mediaNameOf(png, ImageKind::Png), png), MediaPut::Present);
  }
  // Counts whatever is in the folder, so a temporary file left behind by a write would fail this
  // as well.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "content.json.media"),
                          std::filesystem::directory_iterator()),
            1);
  auto conn = connect();
  EXPECT_EQ(scalar(conn, "SELECT count(*) FROM media"), "1");
}

TEST_F(MediaEndpoints, ImagesAreServedImmutableWithTheirTypeTagAndRanges) {
  const std::string gif = testing::gifOf(4, 4);
  const std::string url = urlOf(gif, ImageKind::Gif);
  // "/media/" is 7 characters long and the next 64 are the name without its extension; in quotes
  // they form the entity tag.
  const std::string tag = "\"" + url.substr(7, 64) + "\"";
  for (auto& [place, media] : places()) {
    SCOPED_TRACE(place);
    const auto root = appOver(media);
    ASSERT_EQ(upload(*root, zadu, "image/gif", gif).result_int(), 201u);
    const http::Response w = testing_web::serve(*root, request("GET", url));
    EXPECT_EQ(w.result_int(), 200u);
    EXPECT_EQ(w.body(), gif);
    EXPECT_EQ(field(w, "Content-Type"), "image/gif");
    // A year of caching without asking again is possible because the address is derived from the
    // bytes: a different image has a different address.
    EXPECT_EQ(field(w, "Cache-Control"), "public, max-age=31536000, immutable");
    EXPECT_EQ(field(w, "ETag"), tag);
    EXPECT_EQ(field(w, "X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(field(w, "Accept-Ranges"), "bytes");

    // Both ends of a byte range are included, so 0-5 is six bytes, the GIF signature. A range that
    // starts past the end has nothing to send and gives 416.
    const http::Response part =
        testing_web::serve(*root, request("GET", url, {}, {{"Range", "bytes=0-5"}}));
    EXPECT_EQ(part.result_int(), 206u);
    EXPECT_EQ(part.body(), "GIF89a");
    EXPECT_EQ(field(part, "Content-Range"), "bytes 0-5/" + std::to_string(gif.size()));
    const http::Response outside =
        testing_web::serve(*root, request("GET", url, {}, {{"Range", "bytes=999-"}}));
    EXPECT_EQ(outside.result_int(), 416u);
    const http::Response unchanged =
        testing_web::serve(*root, request("GET", url, {}, {{"If-None-Match", tag}}));
    EXPECT_EQ(unchanged.result_int(), 304u);
    EXPECT_TRUE(unchanged.body().empty());

    // Each of these is 404: no name, an image never uploaded, the right name with another
    // extension, a path below an image, and a name not derived from any bytes.
    const std::string missing[] = {
        "/media/",
        urlOf(testing::gifOf(5, 5), ImageKind::Gif),
        "/media/" + url.substr(7, 64) + ".png",
        "/media/" + url.substr(7, 64) + ".svg",
        url + "/x",
        "/media/photo.jpg",
    };
    for (const auto& path : missing) {
      EXPECT_EQ(testing_web::serve(*root, request("GET", path)).result_int(), 404u) << path;
    }
    EXPECT_EQ(testing_web::serve(*root, request("DELETE", url)).result_int(), 405u);
  }
}

TEST_F(MediaEndpoints, AnImageUploadedToOneDatabaseInstanceIsServedByAnother) {
  const std::string webp = testing::webpOf(8, 8);
  const auto one = appOver(mediaInDatabase(url, 1024));
  // Built before the upload, so it cannot have picked the image up when it was created; it has to
  // find the row when asked.
  const auto another = appOver(mediaInDatabase(url, 1024));
  ASSERT_EQ(upload(*one, zadu, "image/webp", webp).result_int(), 201u);
  const http::Response w =
      testing_web::serve(*another, request("GET", urlOf(webp, ImageKind::Webp)));
  EXPECT_EQ(w.result_int(), 200u);
  EXPECT_EQ(w.body(), webp);
}

// The limit for uploads leaves room for multipart framing on top of the largest image, or an image
// of exactly the permitted size would be refused when sent as a form. No value means that the path
// sets no limit of its own.
TEST_F(MediaEndpoints, AnUploadMayBeLargerThanOtherBodiesButNoLargerThanItsLimit) {
  const auto root = appOver(mediaInMemory(1024));
  EXPECT_EQ(root->bodyLimit(request("POST", "/api/media")), kMaxBytes + kFormFramingBytes);
  EXPECT_EQ(root->bodyLimit(request("POST", "/api/content")), std::nullopt);
  EXPECT_EQ(root->bodyLimit(request("POST", "/api/preview")), std::nullopt);
}

TEST_F(MediaEndpoints, AStoreWithoutRoomRefusesWithStorageFull) {
  const std::string png = testing::pngOf(2, 2);
  // Room for the first image and one byte more. The second has other dimensions and so other
  // bytes; the same image again would need no new room.
  const auto root = appOver(mediaInMemory(png.size() + 1));
  EXPECT_EQ(upload(*root, zadu, "image/png", png).result_int(), 201u);
  const http::Response w = upload(*root, zadu, "image/png", testing::pngOf(3, 3));
  EXPECT_EQ(w.result_int(), 507u);
  EXPECT_EQ(w.body(), "{\"error\":\"media storage full\"}\n");
}

}  // namespace
}  // namespace vemra
