// ScratchArray: the working array of one call, held on the stack when it is short.
//
// The stages keep a few arrays per phrase (one entry per token: texts, tags, candidates,
// facts) that live only while the phrase is analysed. Most phrases have a few tokens, and a
// heap allocation and its release cost more than filling such an array, so up to N elements
// sit in storage inside the object and only a longer phrase allocates.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <span>
#include <type_traits>

namespace kelvora {

// The tokens a phrase's working arrays hold without an allocation: a tweet has a few dozen.
inline constexpr std::size_t kScratchTokens = 64;

template <class T, std::size_t N>
class ScratchArray {
  // Elements are never destroyed one by one.
  static_assert(std::is_trivially_destructible_v<T>);

 public:
  // n value-initialised elements.
  explicit ScratchArray(std::size_t n) : size_(n) {
    if (n > N) {
      large_ = std::make_unique<T[]>(n);  // value-initialised
      data_ = large_.get();
    } else {
      T* first = reinterpret_cast<T*>(small_);
      std::uninitialized_value_construct_n(first, n);
      data_ = std::launder(first);
    }
  }
  ScratchArray(const ScratchArray&) = delete;
  ScratchArray& operator=(const ScratchArray&) = delete;

  std::size_t size() const noexcept { return size_; }
  T* data() noexcept { return data_; }
  T& operator[](std::size_t i) noexcept { return data_[i]; }
  const T& operator[](std::size_t i) const noexcept { return data_[i]; }
  std::span<T> span() noexcept { return {data_, size_}; }
  std::span<const T> span() const noexcept { return {data_, size_}; }

 private:
  alignas(T) unsigned char small_[N * sizeof(T)];
  std::unique_ptr<T[]> large_;
  T* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace kelvora
