// Documents held for their generation and dated by when their text last changed.

#include "web/dated_documents.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/layers.hpp"

namespace vemra {
namespace {

const Time kPublished = Time::withOffset(1'700'000'000, 0, 0);

// A maker of `text` that counts its calls.
struct Maker {
  std::string text;
  Time latest = kPublished;
  int calls = 0;
  DatedDocuments::Made operator()() {
    ++calls;
    return {text, latest};
  }
};

DatedDocuments::Document get(DatedDocuments& documents, Maker& maker, std::uint64_t version,
                             std::string_view key = "feed") {
  return documents.get(key, Generation{version}, [&] { return maker(); });
}

TEST(DatedDocuments, MadeOncePerGenerationAndDatedByTheirArticlesAtFirst) {
  DatedDocuments documents(true);
  Maker maker{"one"};
  const auto first = get(documents, maker, 1);
  EXPECT_EQ(first.body->identity(), "one");
  EXPECT_FALSE(first.body->tag().empty());
  EXPECT_EQ(first.lastModified, kPublished);
  EXPECT_TRUE(first.datable);
  EXPECT_EQ(get(documents, maker, 1).body, first.body);
  EXPECT_EQ(maker.calls, 1);

  // A newer generation with the same text keeps the date; a reader of an older one is answered
  // from what it made, which is not held.
  EXPECT_EQ(get(documents, maker, 2).lastModified, kPublished);
  maker.text = "older";
  EXPECT_EQ(get(documents, maker, 1).body->identity(), "older");
  EXPECT_EQ(get(documents, maker, 2).body->identity(), "one");
  EXPECT_EQ(maker.calls, 3);

  DatedDocuments unheld(false);
  Maker again{"one"};
  get(unheld, again, 1);
  get(unheld, again, 1);
  EXPECT_EQ(again.calls, 2);
}

TEST(DatedDocuments, AChangedTextIsDatedNowEvenWhenItsArticlesAreOlder) {
  for (const bool hold : {true, false}) {
    DatedDocuments documents(hold);
    Maker maker{"with the removed article"};
    const auto before = get(documents, maker, 1);
    // The article that carried the latest update is gone: its articles date it earlier.
    maker.text = "without it";
    maker.latest = kPublished.plusSeconds(-3600);
    const Time changed = Time::now();
    const auto after = get(documents, maker, 2);
    EXPECT_NE(after.body->tag(), before.body->tag());
    EXPECT_GE(after.lastModified.unixSeconds(), changed.unixSeconds()) << hold;
    EXPECT_TRUE(after.datable);

    // Changed again within the same second: the date cannot tell the texts apart.
    maker.text = "changed again";
    const auto soon = get(documents, maker, 3);
    if (soon.lastModified.unixSeconds() == after.lastModified.unixSeconds()) {
      EXPECT_FALSE(soon.datable) << hold;
    } else {
      EXPECT_GT(soon.lastModified, after.lastModified) << hold;
    }
  }
}

TEST(DatedDocuments, ForgettingADocumentDatesNoneBeforeIt) {
  DatedDocuments documents(true);
  Maker maker{"text"};
  const Time start = Time::now();
  for (std::size_t i = 0; i < DatedDocuments::kMaxDocuments; ++i) {
    EXPECT_EQ(get(documents, maker, 1, "site " + std::to_string(i)).lastModified, kPublished);
  }
  // One is forgotten to remember one more: a change it showed may go unrecorded.
  EXPECT_GE(get(documents, maker, 1, "another site").lastModified.unixSeconds(),
            start.unixSeconds());
}

}  // namespace
}  // namespace vemra
