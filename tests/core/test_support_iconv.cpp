/*
 * Wraps an iconv descriptor, opened in the constructor and closed in the destructor; calls share
 * it, so each one resets its state before converting.
 */
#include "test_support.h"

#include <iconv.h>

#include <stdexcept>

namespace pocherkon::test {

Iconv::Iconv(const char *to, const char *from) : cd_(static_cast<void *>(iconv_open(to, from))) {
    if (cd_ == reinterpret_cast<void *>(-1))
        throw std::runtime_error(std::string("iconv_open failed: ") + from + " -> " + to);
}

Iconv::~Iconv() { iconv_close(cd_); }

std::optional<std::string> Iconv::operator()(std::string_view in) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr); // back to the initial state
    std::string input(in);
    std::string out(in.size() * 4 + 16, '\0');
    char *src = input.data();
    std::size_t srcLeft = input.size();
    char *dst = out.data();
    std::size_t dstLeft = out.size();
    // The second call, without input, writes out whatever the conversion still holds. Then dstLeft
    // is the unused tail, which the resize cuts off.
    if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1) ||
        iconv(cd_, nullptr, nullptr, &dst, &dstLeft) == static_cast<std::size_t>(-1))
        return std::nullopt;
    out.resize(out.size() - dstLeft);
    return out;
}

} // namespace pocherkon::test
