#pragma once
#include <streambuf>

namespace pt7cli {

// Passes text on to another stream buffer with terminal control characters
// escaped (\xNN for C0 controls other than line feed and tab, and DEL;
// \u00NN for the UTF-8 C1 controls), so text from arguments and from the
// gateway cannot drive the terminal. Nothing is held back.
class EscapingBuf : public std::streambuf
{
public:
    explicit EscapingBuf(std::streambuf* target) : m_target(target) {}
    ~EscapingBuf() override;

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    void put(unsigned char c);

    std::streambuf* m_target;
    bool m_pendingC2 = false;  // a 0xC2 lead byte waits for the next byte
};

}  // namespace pt7cli
