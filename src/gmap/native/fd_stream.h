// Stream buffers over a file descriptor, for the Moka files: the kernel
// reads and writes iostreams, and the layer needs the descriptor itself (to
// create a file exclusively, to report the system's reason for a failure).
// Neither closes the descriptor; error() is the errno of the first failed
// read or write, 0 when none failed.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <streambuf>
#include <vector>

namespace Fd_stream {

class OutBuf final : public std::streambuf {
public:
    explicit OutBuf(int fd) : fd_(fd), buf_(1 << 16) { setp(buf_.data(), buf_.data() + buf_.size()); }
    ~OutBuf() override { drain(); }
    int error() const { return error_; }

protected:
    int_type overflow(int_type c) override {
        if (!drain()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return drain() ? 0 : -1; }

private:
    bool drain() {
        for (char* p = pbase(); p < pptr();) {
            const ssize_t n = ::write(fd_, p, static_cast<size_t>(pptr() - p));
            if (n < 0) {
                if (errno == EINTR) continue;
                if (error_ == 0) error_ = errno;
                setp(buf_.data(), buf_.data() + buf_.size());
                return false;
            }
            p += n;
        }
        setp(buf_.data(), buf_.data() + buf_.size());
        return error_ == 0;
    }

    int fd_;
    std::vector<char> buf_;
    int error_ = 0;
};

class InBuf final : public std::streambuf {
public:
    explicit InBuf(int fd) : fd_(fd), buf_(1 << 16) { setg(buf_.data(), buf_.data(), buf_.data()); }
    int error() const { return error_; }

protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        if (error_ != 0) return traits_type::eof();
        for (;;) {
            const ssize_t n = ::read(fd_, buf_.data(), buf_.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                error_ = errno;
                return traits_type::eof();
            }
            if (n == 0) return traits_type::eof();
            setg(buf_.data(), buf_.data(), buf_.data() + n);
            return traits_type::to_int_type(*gptr());
        }
    }

private:
    int fd_;
    std::vector<char> buf_;
    int error_ = 0;
};

}  // namespace Fd_stream
