#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// A value as the database access carries it: null, text (UTF-8 bytes), an
// 8-byte float, a 64-bit integer, or a blob.
struct TBlob {
  std::string bytes;
  auto operator<=>(const TBlob&) const = default;
};
using TValue = std::variant<std::monostate, std::string, double, std::int64_t, TBlob>;

// A statement parameter: a name from its mark and a value; without a value it
// is null.
class TParam {
 public:
  explicit TParam(std::string name) : name_(std::move(name)) {}

  const std::string& Name() const { return name_; }
  const TValue& Value() const { return value_; }
  bool IsNull() const { return std::holds_alternative<std::monostate>(value_); }

  void SetAsString(std::string text) { value_ = std::move(text); }
  void SetAsFloat(double value) { value_ = value; }
  void SetValue(TValue value) { value_ = std::move(value); }
  void Clear() { value_ = std::monostate{}; }

 private:
  std::string name_;
  TValue value_;
};

class TParams {
 public:
  void Rebuild(const std::vector<std::string>& names);

  size_t Count() const { return items_.size(); }
  TParam& operator[](size_t index) { return items_[index]; }
  const TParam& operator[](size_t index) const { return items_[index]; }

  // The parameter of `name`, ignoring ASCII case; nullptr when there is none.
  TParam* FindParam(std::string_view name);
  // As FindParam; throws EDatabaseError when there is none.
  TParam& ParamByName(std::string_view name);

 private:
  std::vector<TParam> items_;
};
