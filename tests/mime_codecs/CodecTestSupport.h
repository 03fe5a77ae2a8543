// Helpers for the codec tests: readable bytes in failure messages, and heap
// blocks of an exact size, so that a codec that reads past its input or
// writes past its stated worst case trips the address sanitizer.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <string_view>

namespace codectest {

// The bytes as a C string literal body: printable ASCII as it is, the rest escaped.
inline std::string Show(std::string_view bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c >= 32 && c < 127) {
            out += ch;
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out + "\"";
}

class ExactBlock {
public:
    explicit ExactBlock(std::size_t size) : m_size(size), m_data(new char[size]) {}
    explicit ExactBlock(std::string_view bytes) : ExactBlock(bytes.size()) {
        if (!bytes.empty()) {
            std::memcpy(m_data.get(), bytes.data(), bytes.size());
        }
    }
    char* data() { return m_data.get(); }
    std::string_view view() const { return {m_data.get(), m_size}; }
    std::size_t size() const { return m_size; }

private:
    std::size_t m_size;
    std::unique_ptr<char[]> m_data;
};

// Runs a resumable codec state over `in` in pieces of `chunk` bytes, its
// finish included, and returns all it wrote. Each piece stands in a heap
// block of its exact size and each step writes into a block of exactly the
// worst case the state states for it, so that reading past a piece or
// writing past the stated bound trips the address sanitizer. `state` comes
// initialised and stays as finish leaves it (flags and file name readable).
template <class State>
std::string StepInPieces(State& state, std::string_view in, std::size_t chunk) {
    std::string out;
    for (std::size_t at = 0; at < in.size(); at += chunk) {
        const ExactBlock piece(in.substr(at, chunk));
        if constexpr (requires(std::string& text) { state.step(piece.view(), text); }) {
            state.step(piece.view(), out);
        } else {
            ExactBlock buf(state.maxStepOutput(piece.size()));
            out.append(buf.data(), state.step(piece.view(), buf.data()));
        }
    }
    if constexpr (requires(std::string& text) { state.finish(text); }) {
        state.finish(out);
    } else if constexpr (requires { state.finish(); }) {
        state.finish();
    } else {
        std::size_t bound = 0;
        if constexpr (requires { State::kMaxFinishOutput; }) {
            bound = State::kMaxFinishOutput;
        } else {
            bound = state.maxFinishOutput();
        }
        ExactBlock tail(bound);
        out.append(tail.data(), state.finish(tail.data()));
    }
    return out;
}

inline std::string RandomBytes(std::mt19937& rng, std::size_t n) {
    std::uniform_int_distribution<int> byte(0, 255);
    std::string s(n, '\0');
    for (char& c : s) {
        c = static_cast<char>(byte(rng));
    }
    return s;
}

// Random bytes drawn from a small alphabet, to hit the codecs' special bytes often.
inline std::string RandomFrom(std::mt19937& rng, std::string_view alphabet, std::size_t n) {
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string s(n, '\0');
    for (char& c : s) {
        c = alphabet[pick(rng)];
    }
    return s;
}

}  // namespace codectest
