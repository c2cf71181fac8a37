#include "lib/check/group_checks.h"

#include <algorithm>
#include <bit>

namespace {

std::uint64_t Mixed(std::uint64_t value) {
  value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ull;
  value = (value ^ (value >> 27)) * 0x94d049bb133111ebull;
  return value ^ (value >> 31);
}

// Hashes are never 0, which stands for a row that has no key (and for an
// empty slot of a THashSet).
std::uint64_t Nonzero(std::uint64_t hash) {
  return hash == 0 ? 1 : hash;
}

// FNV-1a over the code's text, mixed so that its low bits spread as well.
std::uint64_t CodeHash(const TEllipsoidRow& row) {
  if (row.code.IsNull()) return 0;
  std::uint64_t hash = 14695981039346656037ull;
  for (const unsigned char byte : row.code.text) hash = (hash ^ byte) * 1099511628211ull;
  return Nonzero(Mixed(hash));
}

bool HasFigure(const TEllipsoidRow& row) {
  return !row.code.IsNull() && row.a.IsFiniteNumber() && row.invF.IsFiniteNumber();
}

// The figure as numbers, so that 6378137 stored as an integer is the same as
// 6378137.0, and -0 the same as 0.
std::pair<double, double> Figure(const TEllipsoidRow& row) {
  return {row.a.number + 0.0, row.invF.number + 0.0};
}

std::uint64_t FigureHash(const TEllipsoidRow& row) {
  if (!HasFigure(row)) return 0;
  const auto [a, invF] = Figure(row);
  return Nonzero(Mixed(std::bit_cast<std::uint64_t>(a) ^
                       Mixed(std::bit_cast<std::uint64_t>(invF) + 0x9e3779b97f4a7c15ull)));
}

// The rows read so far, in their order, as one number: a polynomial in
// their (already mixed) hashes, one multiplication a row.
std::uint64_t Digested(std::uint64_t digest, std::uint64_t code, std::uint64_t figure) {
  return digest * 0x9e3779b97f4a7c15ull + code * 31 + figure;
}

std::string Rows(long count) {
  return std::to_string(count) + (count == 1 ? " row" : " rows");
}

}  // namespace

template <typename TGroup, typename TKey>
TGroup* TGroupChecks::TGroups<TGroup, TKey>::Find(std::uint64_t hash, const TKey& key,
                                                  bool create) {
  const std::uint64_t kept = THashSet::Kept(hash);
  const auto at = std::lower_bound(hashes.begin(), hashes.end(), kept);
  if (at == hashes.end() || *at != kept) return nullptr;  // a key seen once
  TGroup& group = groups[std::size_t(at - hashes.begin())];
  if (group.size == 0 && create) {
    group.key = key;
    return &group;
  }
  if (group.size != 0 && group.key == key) return &group;
  if (const auto found = collided.find(key); found != collided.end()) return &found->second;
  if (!create) return nullptr;
  TGroup& added = collided[key];
  added.key = key;
  return &added;
}

TGroupChecks::TGroupChecks(bool codesUnique)
    : codesUnique_(codesUnique), digestsCodes_(!codesUnique) {}

// A table's codes vary between reads only in a view, which has no unique
// index: where one rules duplicates out, the digest leaves the codes out
// and the first pass hashes no code.
void TGroupChecks::Digest(int pass, const TEllipsoidRow& row) {
  ++rowsRead_[pass];
  const std::uint64_t code = digestsCodes_ ? CodeHash(row) : 0;
  digests_[pass] = Digested(digests_[pass], code, FigureHash(row));
}

void TGroupChecks::Note(const TEllipsoidRow& row) {
  ++rowsRead_[0];
  const std::uint64_t code = codesUnique_ ? 0 : CodeHash(row), figure = FigureHash(row);
  digests_[0] = Digested(digests_[0], code, figure);
  if (code != 0) codesSeen_.Add(code);
  if (figure != 0) figuresSeen_.Add(figure);
}

void TGroupChecks::NoteCode(const TEllipsoidRow& row) {
  codesUnique_ = false;
  if (const std::uint64_t hash = CodeHash(row); hash != 0) codesSeen_.Add(hash);
}

bool TGroupChecks::NeedsMorePasses() {
  codes_.hashes = codesSeen_.Repeated();
  codes_.groups.resize(codes_.hashes.size());
  figures_.hashes = figuresSeen_.Repeated();
  figures_.groups.resize(figures_.hashes.size());
  return !codes_.hashes.empty() || !figures_.hashes.empty();
}

void TGroupChecks::Summarize(const TEllipsoidRow& row) {
  Digest(1, row);
  if (TCodeGroup* group = codesUnique_ ? nullptr : codes_.Find(CodeHash(row), row.code.text, true);
      group != nullptr) {
    if (group->size++ == 0) group->first = row.position;
  }
  if (TFigureGroup* group =
          HasFigure(row) ? figures_.Find(FigureHash(row), Figure(row), true) : nullptr;
      group != nullptr) {
    if (group->size++ == 0) {
      group->first = row.position;
      group->firstCode = row.code.text;
    } else if (group->firstOther == 0 && row.code.text != group->firstCode) {
      group->firstOther = row.position;
      group->firstOtherCode = row.code.text;
    }
  }
}

void TGroupChecks::Report(const TEllipsoidRow& row, const std::function<bool()>& definesFigure,
                          const std::function<void(const TFinding&)>& report) {
  Digest(2, row);
  if (const TCodeGroup* group =
          codesUnique_ ? nullptr : codes_.Find(CodeHash(row), row.code.text, false);
      group != nullptr && group->size > 1)
    report(FindingOf(row, "duplicate-code",
                     "the code " + group->key + " is used by " + Rows(group->size) +
                         ", the first of them row " + std::to_string(group->first)));
  const TFigureGroup* group =
      HasFigure(row) ? figures_.Find(FigureHash(row), Figure(row), false) : nullptr;
  // A group whose rows all have one code is a matter of duplicate codes.
  if (group == nullptr || group->firstOther == 0 || definesFigure()) return;
  const bool firstCode = row.code.text == group->firstCode;
  std::string detail = "A and INV_F are the same as those of the code " +
                       (firstCode ? group->firstOtherCode : group->firstCode) + " (row " +
                       std::to_string(firstCode ? group->firstOther : group->first) + ")";
  if (group->size > 2) detail += "; " + Rows(group->size) + " share them";
  TFinding note = FindingOf(row, "same-figure", detail);
  note.note = true;
  report(note);
}

bool TGroupChecks::HasGroups() const {
  const auto several = [](const auto& group) { return group.size > 1; };
  const auto anyIn = [&](const auto& groups) {
    return std::any_of(groups.groups.begin(), groups.groups.end(), several) ||
           std::any_of(groups.collided.begin(), groups.collided.end(),
                       [&](const auto& entry) { return several(entry.second); });
  };
  return anyIn(codes_) || anyIn(figures_);
}

bool TGroupChecks::ReadTheFirstPassRows(int pass) const {
  return rowsRead_[pass] == rowsRead_[0] && digests_[pass] == digests_[0];
}
