#include "lib/check/group_checks.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace {

// Hashes are never 0, which stands for a row that has no key (and for an
// empty slot of a TFingerprintSet).
std::uint64_t Nonzero(std::uint64_t hash) {
  return hash == 0 ? 1 : hash;
}

// FNV-1a over the code's text.
std::uint64_t CodeHash(const TEllipsoidRow& row) {
  if (row.code.IsNull()) return 0;
  std::uint64_t hash = 14695981039346656037ull;
  for (const unsigned char byte : row.code.text) hash = (hash ^ byte) * 1099511628211ull;
  return Nonzero(hash);
}

std::uint64_t Mixed(std::uint64_t value) {
  value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ull;
  value = (value ^ (value >> 27)) * 0x94d049bb133111ebull;
  return value ^ (value >> 31);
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

std::string Rows(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " row" : " rows");
}

}  // namespace

std::uint32_t TFingerprintSet::Fingerprint(std::uint64_t hash) {
  const auto fingerprint = static_cast<std::uint32_t>(hash >> 32);
  return fingerprint == 0 ? 1 : fingerprint;
}

TFingerprintSet::TFingerprintSet(std::size_t capacity) {
  if (capacity == 0) return;
  std::size_t size = 1024;
  while (size < 2 * capacity) size *= 2;
  slots_.resize(size);
}

void TFingerprintSet::Add(std::uint64_t hash) {
  __builtin_prefetch(&slots_[hash & (slots_.size() - 1)], 1);
  pending_[pendingCount_++] = hash;
  if (pendingCount_ == pending_.size()) Place();
}

void TFingerprintSet::Place() {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t index = 0; index < pendingCount_; ++index) {
    const std::uint64_t hash = pending_[index];
    const std::uint32_t fingerprint = Fingerprint(hash);
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
      if (slots_[slot] == fingerprint) {
        repeated_.insert(fingerprint);
        break;
      }
      if (slots_[slot] == 0) {
        slots_[slot] = fingerprint;
        break;
      }
    }
  }
  pendingCount_ = 0;
}

std::unordered_set<std::uint32_t> TFingerprintSet::Repeated() {
  if (!slots_.empty()) Place();
  std::vector<std::uint32_t>().swap(slots_);
  return std::move(repeated_);
}

TGroupChecks::TGroupChecks(std::size_t rows, bool codesUnique)
    : codesUnique_(codesUnique), codesSeen_(codesUnique ? 0 : rows), figuresSeen_(rows) {}

void TGroupChecks::Note(const TEllipsoidRow& row) {
  if (const std::uint64_t hash = codesUnique_ ? 0 : CodeHash(row); hash != 0) codesSeen_.Add(hash);
  if (const std::uint64_t hash = FigureHash(row); hash != 0) figuresSeen_.Add(hash);
}

bool TGroupChecks::NeedsSecondPass() {
  repeatedCodes_ = codesSeen_.Repeated();
  repeatedFigures_ = figuresSeen_.Repeated();
  return !repeatedCodes_.empty() || !repeatedFigures_.empty();
}

void TGroupChecks::Collect(const TEllipsoidRow& row, const std::function<bool()>& definesFigure) {
  if (const std::uint64_t hash = CodeHash(row);
      hash != 0 && repeatedCodes_.contains(TFingerprintSet::Fingerprint(hash)))
    codes_[row.code.text].push_back({row.position, row.code, row.name});
  if (const std::uint64_t hash = FigureHash(row);
      hash != 0 && repeatedFigures_.contains(TFingerprintSet::Fingerprint(hash)))
    figures_[Figure(row)].push_back({row.position, row.code, row.name, definesFigure()});
}

std::vector<TFinding> TGroupChecks::Findings() const {
  std::vector<TFinding> findings;
  for (const auto& [code, members] : codes_) {
    if (members.size() < 2) continue;  // another code of the same hash
    const std::string detail = "the code " + code + " is used by " + Rows(members.size()) +
                               ", the first of them row " + std::to_string(members[0].position);
    for (const TMember& member : members)
      findings.push_back({member.position, member.code, member.name, "duplicate-code", detail});
  }
  for (const auto& [figure, members] : figures_) {
    // Each row names the first row of the group with another code than its own.
    std::map<std::string, std::size_t> rowsOfCode;
    for (const TMember& member : members) ++rowsOfCode[member.code.text];
    const std::string& firstCode = members[0].code.text;
    const auto firstOther = std::find_if(
        members.begin(), members.end(), [&](const TMember& m) { return m.code.text != firstCode; });
    if (firstOther == members.end()) continue;  // duplicates of one code only
    for (const TMember& member : members) {
      if (member.definedByEpsg) continue;
      const TMember& first = member.code.text == members[0].code.text ? *firstOther : members[0];
      const std::size_t others = members.size() - rowsOfCode[member.code.text];
      std::string detail = "A and INV_F are the same as those of ";
      if (others > 1) detail += Rows(others) + " with other codes, the first ";
      detail += "the code " + first.code.text + " (row " + std::to_string(first.position) + ")";
      findings.push_back({member.position, member.code, member.name, "same-figure", detail});
    }
  }
  std::stable_sort(findings.begin(), findings.end(),
                   [](const TFinding& a, const TFinding& b) { return a.position < b.position; });
  return findings;
}
