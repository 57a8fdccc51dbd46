#include "content/search_index.hpp"

#include <algorithm>
#include <iterator>

#include "base/text.hpp"

namespace vemra::content {
namespace {

using Trigram = std::uint32_t;

// The fields a reader searches, folded and joined by line feeds: white space, so that no word of
// a query (which holds none) matches across two fields.
std::shared_ptr<const std::string> searchableText(const Content& c) {
  std::string joined = c.title;
  for (const std::string* field : {&c.summary, &c.body}) {
    joined += '\n';
    joined += *field;
  }
  for (const std::string& badge : badgesOf(c)) {
    joined += '\n';
    joined += badge;
  }
  return std::make_shared<const std::string>(text::searchFold(joined));
}

Trigram trigramAt(std::string_view s, std::size_t at) {
  return static_cast<Trigram>(static_cast<unsigned char>(s[at])) << 16 |
         static_cast<Trigram>(static_cast<unsigned char>(s[at + 1])) << 8 |
         static_cast<Trigram>(static_cast<unsigned char>(s[at + 2]));
}

// Every trigram of s once, ascending.
std::vector<Trigram> trigramsOf(std::string_view s) {
  std::vector<Trigram> result;
  if (s.size() < 3) return result;
  result.reserve(s.size() - 2);
  for (std::size_t at = 0; at + 3 <= s.size(); ++at) result.push_back(trigramAt(s, at));
  std::sort(result.begin(), result.end());
  result.erase(std::unique(result.begin(), result.end()), result.end());
  return result;
}

bool holdsEvery(const std::string& text, std::span<const std::string> words) {
  return std::all_of(words.begin(), words.end(), [&text](const std::string& word) {
    return text.find(word) != std::string::npos;
  });
}

}  // namespace

std::shared_ptr<const SearchIndex> SearchIndex::of(
    std::span<const std::shared_ptr<const Content>> items) {
  auto index = std::make_shared<SearchIndex>();
  // Packed as they grow: unpacked, the lists of a large catalogue would take several times the
  // finished index while it is built.
  std::unordered_map<Trigram, PackedIds::Builder> lists;
  std::vector<const Content*> byId;
  for (const auto& item : items) byId.push_back(item.get());
  // Ascending ids make every posting list sorted as it grows.
  std::sort(byId.begin(), byId.end(),
            [](const Content* a, const Content* b) { return a->id < b->id; });
  std::vector<std::pair<std::uint64_t, FoldedTexts::Text>> texts;
  texts.reserve(byId.size());
  for (const Content* item : byId) {
    auto text = searchableText(*item);
    for (const Trigram t : trigramsOf(*text)) lists[t].append(item->id);
    texts.emplace_back(item->id, std::move(text));
  }
  index->texts_ = FoldedTexts::of(std::move(texts));
  std::vector<TrigramPostings::Change> changes;
  changes.reserve(lists.size());
  for (auto& [trigram, ids] : lists) {
    changes.emplace_back(trigram, std::make_shared<const PackedIds>(std::move(ids).build()));
  }
  std::sort(changes.begin(), changes.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  index->postings_ = index->postings_.with(changes);
  return index;
}

std::shared_ptr<const SearchIndex> SearchIndex::with(const Content& changed) const {
  return replaced(changed.id, searchableText(changed));
}

std::shared_ptr<const SearchIndex> SearchIndex::without(std::uint64_t id) const {
  return replaced(id, nullptr);
}

std::shared_ptr<const SearchIndex> SearchIndex::replaced(
    std::uint64_t id, std::shared_ptr<const std::string> text) const {
  auto next = std::make_shared<SearchIndex>(*this);
  const std::string* const old = texts_.find(id);
  const std::vector<Trigram> before = old ? trigramsOf(*old) : std::vector<Trigram>();
  const std::vector<Trigram> after = text ? trigramsOf(*text) : std::vector<Trigram>();
  next->texts_ = texts_.with(id, std::move(text));

  // Only the posting lists of trigrams the article gained or lost are copied.
  std::vector<Trigram> lost;
  std::vector<Trigram> gained;
  std::set_difference(before.begin(), before.end(), after.begin(), after.end(),
                      std::back_inserter(lost));
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                      std::back_inserter(gained));
  std::vector<TrigramPostings::Change> changes;
  changes.reserve(lost.size() + gained.size());
  for (const Trigram t : lost) {
    Ids ids = postings_.find(t)->unpacked();
    ids.erase(std::lower_bound(ids.begin(), ids.end(), id));
    changes.emplace_back(t, ids.empty() ? nullptr : std::make_shared<const PackedIds>(ids));
  }
  for (const Trigram t : gained) {
    const PackedIds* held = postings_.find(t);
    Ids ids = held ? held->unpacked() : Ids();
    ids.insert(std::lower_bound(ids.begin(), ids.end(), id), id);
    changes.emplace_back(t, std::make_shared<const PackedIds>(ids));
  }
  // Lost and gained are disjoint and each ascending: merged, they are in order.
  std::inplace_merge(changes.begin(), changes.begin() + static_cast<std::ptrdiff_t>(lost.size()),
                     changes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  next->postings_ = postings_.with(changes);
  return next;
}

SearchIndex::Ids SearchIndex::matching(std::span<const std::string> words) const {
  // The candidates: the ids in the postings of every trigram of every word, smallest list first
  // so that the intersection shrinks fast.
  std::vector<const PackedIds*> lists;
  for (const std::string& word : words) {
    for (const Trigram t : trigramsOf(word)) {
      const PackedIds* list = postings_.find(t);
      if (list == nullptr) return {};
      lists.push_back(list);
    }
  }
  Ids candidates;
  if (lists.empty()) {
    candidates = texts_.ids();
  } else {
    std::sort(lists.begin(), lists.end(),
              [](const PackedIds* a, const PackedIds* b) { return a->size() < b->size(); });
    candidates = lists.front()->unpacked();
    for (auto list = lists.begin() + 1; list != lists.end() && !candidates.empty(); ++list) {
      const Ids ids = (*list)->unpacked();
      Ids both;
      std::set_intersection(candidates.begin(), candidates.end(), ids.begin(), ids.end(),
                            std::back_inserter(both));
      candidates.swap(both);
    }
  }
  // Holding a word's trigrams does not mean holding the word.
  std::erase_if(candidates, [&](std::uint64_t id) { return !holdsEvery(*texts_.find(id), words); });
  return candidates;
}

}  // namespace vemra::content
