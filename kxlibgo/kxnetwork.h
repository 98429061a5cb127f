#pragma once
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace kxlibgo {

// Radio parameters of one wireless lighting network, decoded from its name.
class KXNetwork
{
public:
    // Decodes a network name such as A01, C07E or H16F ("0" and "A" name the default network).
    static std::expected<KXNetwork, std::string> NewKXNetwork(std::string_view name);

    const std::string& Name() const { return m_name; }
    uint64_t ExtendedPanID() const { return m_extendedPanID; }
    uint16_t ShortPanID() const { return m_shortPanID; }
    uint32_t ChannelMask() const { return m_channelMask; }
    uint8_t RadioChannel() const { return m_radioChannel; }
    int Frequency() const { return m_frequency; }
    bool IsEncrypted() const { return m_isEncrypted; }
    const std::string& EncryptionKey() const { return m_encryptionKey; }

    // Accepts exactly 32 hexadecimal digits.
    std::expected<void, std::string> SetEncryptionKey(std::string_view key);
    std::string String() const;

private:
    KXNetwork() = default;

    std::string m_name;
    uint64_t m_extendedPanID = 0;
    uint16_t m_shortPanID = 0;
    uint32_t m_channelMask = 0;
    uint8_t m_radioChannel = 0;
    int m_frequency = 0;
    bool m_isEncrypted = false;
    std::string m_encryptionKey;
};

inline std::expected<KXNetwork, std::string> NewKXNetwork(std::string_view name)
{
    return KXNetwork::NewKXNetwork(name);
}

}  // namespace kxlibgo
