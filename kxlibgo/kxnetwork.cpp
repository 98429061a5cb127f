#include "kxnetwork.h"

#include <cctype>
#include <charconv>
#include <cstdio>

#include "networkkeytable.h"

namespace kxlibgo {

namespace {

bool isHexKey(std::string_view key)
{
    if (key.size() != 32)
        return false;
    for (char c : key)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

}  // namespace

std::expected<KXNetwork, std::string> KXNetwork::NewKXNetwork(std::string_view rawName)
{
    KXNetwork n;
    n.m_name.reserve(rawName.size());
    for (char c : rawName)
        n.m_name.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    const std::string& name = n.m_name;
    const auto& keys = NetworkKeyTable::encryptionKeys();

    if (name == "0" || name == "A") {
        n.m_extendedPanID = 0xDECAFBAD;
        n.m_shortPanID = 0xE89D;
        n.m_channelMask = 0x100000;
        n.m_radioChannel = 20;
        n.m_frequency = 2450;
        n.m_encryptionKey = keys[0];
        return n;
    }
    if (name.size() < 3)
        return std::unexpected(std::string("Invalid network name - too short"));
    if (name.size() > 4)
        return std::unexpected(std::string("Invalid network name - too long"));
    if (name[0] < 'A' || name[0] > 'H')
        return std::unexpected(std::string("Invalid network name - group ID out of range"));
    const uint64_t g = static_cast<uint64_t>(name[0] - 'A');

    // Signed decimal of exactly the two characters; a leading '+' counts as a sign.
    std::string_view digits(name.data() + 1, 2);
    bool negative = false;
    if (digits[0] == '+' || digits[0] == '-') {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    int f = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), f);
    if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty())
        return std::unexpected(std::string("Invalid network name - could not parse channel ID"));
    if (negative)
        f = -f;
    if (f < 1 || f > 16)
        return std::unexpected(std::string("Invalid network name - channel ID out of range"));

    bool encrypted = false;
    bool securePan = false;
    if (name.size() == 4) {
        if (name[3] == 'E')
            encrypted = securePan = true;
        else if (name[3] == 'F')
            securePan = true;
        else
            return std::unexpected(std::string("Invalid network name - unexpected character"));
    }

    n.m_extendedPanID = 0x0050C2BDAF000000ull + g * 256 + static_cast<uint64_t>(f);
    n.m_shortPanID = static_cast<uint16_t>((g + 1) * 256 + static_cast<uint64_t>(f));
    n.m_radioChannel = static_cast<uint8_t>(27 - f);
    n.m_channelMask = 0x4000000u >> (f - 1);
    n.m_frequency = 2485 - 5 * f;
    n.m_encryptionKey = keys[0];
    if (securePan) {
        n.m_extendedPanID |= 0x8000;
        n.m_shortPanID |= 0x8000;
    }
    if (encrypted) {
        n.m_isEncrypted = true;
        n.m_encryptionKey = keys[static_cast<size_t>(f)];
    }
    return n;
}

std::expected<void, std::string> KXNetwork::SetEncryptionKey(std::string_view key)
{
    if (!isHexKey(key))
        return std::unexpected(std::string("encryption key must be 32 hexadecimal digits"));
    m_encryptionKey = std::string(key);
    return {};
}

std::string KXNetwork::String() const
{
    // The key stays out of the text form.
    char buf[160];
    std::snprintf(buf, sizeof buf, "%s extPAN=0x%016llX PAN=0x%04X channel=%u mask=0x%X %dMHz encrypted=%s",
                  m_name.c_str(), static_cast<unsigned long long>(m_extendedPanID), unsigned(m_shortPanID),
                  unsigned(m_radioChannel), unsigned(m_channelMask), m_frequency, m_isEncrypted ? "yes" : "no");
    return buf;
}

}  // namespace kxlibgo
