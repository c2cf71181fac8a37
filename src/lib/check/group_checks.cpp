#include "lib/check/group_checks.h"

#include <algorithm>
#include <bit>

namespace {

// Hashes are never 0, which stands for a row that has no key.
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

// Sorts `hashes` and returns those that occur more than once; frees them.
std::unordered_set<std::uint64_t> Repeated(std::vector<std::uint64_t>& hashes) {
  std::sort(hashes.begin(), hashes.end());
  std::unordered_set<std::uint64_t> repeated;
  for (std::size_t index = 1; index < hashes.size(); ++index)
    if (hashes[index] != 0 && hashes[index] == hashes[index - 1]) repeated.insert(hashes[index]);
  std::vector<std::uint64_t>().swap(hashes);
  return repeated;
}

std::string Rows(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " row" : " rows");
}

}  // namespace

void TGroupChecks::Note(const TEllipsoidRow& row) {
  codeHashes_.push_back(CodeHash(row));
  figureHashes_.push_back(FigureHash(row));
}

bool TGroupChecks::NeedsSecondPass() {
  repeatedCodes_ = Repeated(codeHashes_);
  repeatedFigures_ = Repeated(figureHashes_);
  return !repeatedCodes_.empty() || !repeatedFigures_.empty();
}

void TGroupChecks::Collect(const TEllipsoidRow& row, const std::function<bool()>& definesFigure) {
  if (const std::uint64_t hash = CodeHash(row); hash != 0 && repeatedCodes_.contains(hash))
    codes_[row.code.text].push_back({row.position, row.code, row.name});
  if (const std::uint64_t hash = FigureHash(row); hash != 0 && repeatedFigures_.contains(hash))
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
    const auto firstOther = std::find_if(members.begin(), members.end(), [&](const TMember& m) {
      return m.code.text != members[0].code.text;
    });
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
