#include "messageformat.h"

#include <cstdio>
#include <limits>
#include <optional>
#include <set>
#include <sstream>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/unknown_field_set.h>
#include <nlohmann/json.hpp>

namespace pt7pb {

using google::protobuf::Descriptor;
using google::protobuf::EnumDescriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;
using google::protobuf::UnknownField;
using google::protobuf::UnknownFieldSet;

namespace {

// Decodes one UTF-8 sequence at s[i]; returns its length, 0 when invalid.
size_t utf8At(std::string_view s, size_t i, char32_t& cp)
{
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n = 0;
    if (c < 0x80) { cp = c; return 1; }
    if ((c & 0xE0) == 0xC0) { n = 2; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { n = 3; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { n = 4; cp = c & 0x07; }
    else return 0;
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    static const char32_t minOf[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < minOf[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

bool isPrintable(char32_t cp)
{
    if (cp < 0x20 || cp == 0x7F) return false;
    if (cp >= 0x80 && cp <= 0xA0) return false;
    if (cp == 0xAD || cp == 0xFEFF || (cp >= 0x2000 && cp <= 0x200F) ||
        (cp >= 0x2028 && cp <= 0x202F) || (cp >= 0x2060 && cp <= 0x206F) ||
        (cp >= 0xFFF9 && cp <= 0xFFFB) || cp == 0x3000 || cp == 0x1680)
        return false;
    return true;
}

// Byte by byte, octal for everything outside printable ASCII.
std::string quoteBytes(std::string_view s)
{
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default:
            if (c >= 0x20 && c <= 0x7E) {
                out += static_cast<char>(c);
            } else {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\%03o", c);
                out += buf;
            }
        }
    }
    return out + "\"";
}

// Quoting of unknown length-delimited values: printable UTF-8 stays.
std::string quoteUtf8(std::string_view s)
{
    std::string out = "\"";
    char buf[16];
    for (size_t i = 0; i < s.size();) {
        char32_t cp = 0;
        const size_t n = utf8At(s, i, cp);
        if (n == 0) {
            std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(s[i]));
            out += buf;
            ++i;
            continue;
        }
        switch (cp) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        default:
            if (isPrintable(cp)) {
                out.append(s.substr(i, n));
            } else if (cp < 0x80) {
                std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(cp));
                out += buf;
            } else if (cp < 0x10000) {
                std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(cp));
                out += buf;
            } else {
                std::snprintf(buf, sizeof buf, "\\U%08x", static_cast<unsigned>(cp));
                out += buf;
            }
        }
        i += n;
    }
    return out + "\"";
}

// Enumeration numbers without a name land with the unknown fields; they
// belong to their field.
bool isEnumLeftover(const Descriptor* d, const UnknownField& f)
{
    if (f.type() != UnknownField::TYPE_VARINT) return false;
    const FieldDescriptor* fd = d->FindFieldByNumber(f.number());
    return fd && fd->cpp_type() == FieldDescriptor::CPPTYPE_ENUM && !fd->is_repeated();
}

std::optional<long long> leftoverEnum(const Message& msg, const FieldDescriptor* fd)
{
    const UnknownFieldSet& u = msg.GetReflection()->GetUnknownFields(msg);
    std::optional<long long> value;
    for (int i = 0; i < u.field_count(); ++i) {
        const UnknownField& f = u.field(i);
        if (f.number() == fd->number() && f.type() == UnknownField::TYPE_VARINT)
            value = static_cast<int32_t>(f.varint());
    }
    return value;
}

void writeUnknown(const UnknownFieldSet& u, const std::string& indent, std::string& out)
{
    for (int i = 0; i < u.field_count(); ++i) {
        const UnknownField& f = u.field(i);
        out += indent + std::to_string(f.number());
        switch (f.type()) {
        case UnknownField::TYPE_VARINT: out += ": " + std::to_string(f.varint()); break;
        case UnknownField::TYPE_FIXED32: out += ": " + std::to_string(f.fixed32()); break;
        case UnknownField::TYPE_FIXED64: out += ": " + std::to_string(f.fixed64()); break;
        case UnknownField::TYPE_LENGTH_DELIMITED: out += ": " + quoteUtf8(f.length_delimited()); break;
        case UnknownField::TYPE_GROUP:
            out += " {\n";
            writeUnknown(f.group(), indent + "  ", out);
            out += indent + "}";
            break;
        }
        out += "\n";
    }
}

std::string scalarText(const Message& msg, const FieldDescriptor* fd, int index)
{
    const Reflection* r = msg.GetReflection();
    const bool rep = fd->is_repeated();
    switch (fd->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32: return std::to_string(rep ? r->GetRepeatedInt32(msg, fd, index) : r->GetInt32(msg, fd));
    case FieldDescriptor::CPPTYPE_INT64: return std::to_string(rep ? r->GetRepeatedInt64(msg, fd, index) : r->GetInt64(msg, fd));
    case FieldDescriptor::CPPTYPE_UINT32: return std::to_string(rep ? r->GetRepeatedUInt32(msg, fd, index) : r->GetUInt32(msg, fd));
    case FieldDescriptor::CPPTYPE_UINT64: return std::to_string(rep ? r->GetRepeatedUInt64(msg, fd, index) : r->GetUInt64(msg, fd));
    case FieldDescriptor::CPPTYPE_DOUBLE: return std::to_string(rep ? r->GetRepeatedDouble(msg, fd, index) : r->GetDouble(msg, fd));
    case FieldDescriptor::CPPTYPE_FLOAT: return std::to_string(rep ? r->GetRepeatedFloat(msg, fd, index) : r->GetFloat(msg, fd));
    case FieldDescriptor::CPPTYPE_BOOL: return (rep ? r->GetRepeatedBool(msg, fd, index) : r->GetBool(msg, fd)) ? "true" : "false";
    case FieldDescriptor::CPPTYPE_ENUM: {
        const int v = rep ? r->GetRepeatedEnumValue(msg, fd, index) : r->GetEnumValue(msg, fd);
        return MessageFormat::enumText(fd->enum_type(), v);
    }
    case FieldDescriptor::CPPTYPE_STRING: {
        std::string scratch;
        const std::string& s = rep ? r->GetRepeatedStringReference(msg, fd, index, &scratch)
                                   : r->GetStringReference(msg, fd, &scratch);
        return quoteBytes(s);
    }
    case FieldDescriptor::CPPTYPE_MESSAGE: break;
    }
    return {};
}

void writeText(const Message& msg, const std::string& indent, std::string& out)
{
    const Descriptor* d = msg.GetDescriptor();
    const Reflection* r = msg.GetReflection();
    for (int i = 0; i < d->field_count(); ++i) {
        const FieldDescriptor* fd = d->field(i);
        const int count = fd->is_repeated() ? r->FieldSize(msg, fd) : (r->HasField(msg, fd) ? 1 : 0);
        if (count == 0 && !fd->is_repeated() && fd->cpp_type() == FieldDescriptor::CPPTYPE_ENUM) {
            if (const auto v = leftoverEnum(msg, fd))
                out += indent + fd->name() + ": " + MessageFormat::enumText(fd->enum_type(), static_cast<int>(*v)) + "\n";
            continue;
        }
        for (int k = 0; k < count; ++k) {
            if (fd->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
                const Message& sub = fd->is_repeated() ? r->GetRepeatedMessage(msg, fd, k) : r->GetMessage(msg, fd);
                out += indent + fd->name() + ": <\n";
                writeText(sub, indent + "  ", out);
                out += indent + ">\n";
            } else {
                out += indent + fd->name() + ": " + scalarText(msg, fd, k) + "\n";
            }
        }
    }
    const UnknownFieldSet& u = r->GetUnknownFields(msg);
    if (u.empty()) return;
    UnknownFieldSet rest;
    for (int i = 0; i < u.field_count(); ++i)
        if (!isEnumLeftover(d, u.field(i))) rest.AddField(u.field(i));
    if (rest.empty()) return;
    std::string raw;
    rest.SerializeToString(&raw);
    out += indent + "/* " + std::to_string(raw.size()) + " unknown bytes */\n";
    writeUnknown(rest, indent, out);
}

std::string base64(std::string_view s)
{
    static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < s.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(s[i]) << 16) | (static_cast<unsigned char>(s[i + 1]) << 8) |
                           static_cast<unsigned char>(s[i + 2]);
        out += {a[v >> 18], a[(v >> 12) & 63], a[(v >> 6) & 63], a[v & 63]};
    }
    if (i + 1 == s.size()) {
        const unsigned v = static_cast<unsigned char>(s[i]) << 16;
        out += {a[v >> 18], a[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == s.size()) {
        const unsigned v = (static_cast<unsigned char>(s[i]) << 16) | (static_cast<unsigned char>(s[i + 1]) << 8);
        out += {a[v >> 18], a[(v >> 12) & 63], a[(v >> 6) & 63], '='};
    }
    return out;
}

std::string jsonScalar(const Message& msg, const FieldDescriptor* fd, int index)
{
    const Reflection* r = msg.GetReflection();
    const bool rep = fd->is_repeated();
    switch (fd->cpp_type()) {
    case FieldDescriptor::CPPTYPE_ENUM:
        return std::to_string(rep ? r->GetRepeatedEnumValue(msg, fd, index) : r->GetEnumValue(msg, fd));
    case FieldDescriptor::CPPTYPE_STRING: {
        std::string scratch;
        const std::string& s = rep ? r->GetRepeatedStringReference(msg, fd, index, &scratch)
                                   : r->GetStringReference(msg, fd, &scratch);
        return fd->type() == FieldDescriptor::TYPE_BYTES ? "\"" + base64(s) + "\"" : MessageFormat::jsonString(s);
    }
    default: return scalarText(msg, fd, index);
    }
}

void writeJson(const Message& msg, std::string& out)
{
    const Descriptor* d = msg.GetDescriptor();
    const Reflection* r = msg.GetReflection();
    out += "{";
    bool first = true;
    for (int i = 0; i < d->field_count(); ++i) {
        const FieldDescriptor* fd = d->field(i);
        std::string value;
        if (fd->is_repeated()) {
            const int n = r->FieldSize(msg, fd);
            if (n == 0) continue;
            value = "[";
            for (int k = 0; k < n; ++k) {
                if (k) value += ",";
                if (fd->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
                    writeJson(r->GetRepeatedMessage(msg, fd, k), value);
                } else {
                    value += jsonScalar(msg, fd, k);
                }
            }
            value += "]";
        } else if (r->HasField(msg, fd)) {
            if (fd->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
                writeJson(r->GetMessage(msg, fd), value);
            } else {
                value = jsonScalar(msg, fd, 0);
            }
        } else if (fd->cpp_type() == FieldDescriptor::CPPTYPE_ENUM && !fd->is_repeated() && leftoverEnum(msg, fd)) {
            value = std::to_string(*leftoverEnum(msg, fd));
        } else {
            continue;
        }
        if (!first) out += ",";
        first = false;
        out += MessageFormat::jsonString(fd->name()) + ":" + value;
    }
    out += "}";
}

using nlohmann::json;

std::string jsonTypeName(const json& j)
{
    switch (j.type()) {
    case json::value_t::string: return "string";
    case json::value_t::boolean: return "bool";
    case json::value_t::array: return "array";
    case json::value_t::object: return "object";
    case json::value_t::number_float:
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "number";
    default: return "value";
    }
}

std::string typeError(const json& j, const FieldDescriptor* fd)
{
    const std::string where = fd ? fd->containing_type()->name() + "." + fd->name() : "CONFIG";
    const std::string type = fd ? (fd->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE ? fd->message_type()->name()
                                                                                        : std::string(fd->cpp_type_name()))
                                : "CONFIG";
    return "json: cannot unmarshal " + jsonTypeName(j) + (j.is_number() ? " " + j.dump() : "") + " into field " +
           where + " of type " + type;
}

std::expected<void, std::string> fill(const json& j, Message& msg);

std::expected<void, std::string> setValue(const json& j, Message& msg, const FieldDescriptor* fd, bool add)
{
    const Reflection* r = msg.GetReflection();
    switch (fd->cpp_type()) {
    case FieldDescriptor::CPPTYPE_STRING:
        if (fd->type() == FieldDescriptor::TYPE_BYTES || !j.is_string()) return std::unexpected(typeError(j, fd));
        add ? r->AddString(&msg, fd, j.get<std::string>()) : r->SetString(&msg, fd, j.get<std::string>());
        return {};
    case FieldDescriptor::CPPTYPE_BOOL:
        if (!j.is_boolean()) return std::unexpected(typeError(j, fd));
        add ? r->AddBool(&msg, fd, j.get<bool>()) : r->SetBool(&msg, fd, j.get<bool>());
        return {};
    case FieldDescriptor::CPPTYPE_UINT32: {
        if (!(j.is_number_unsigned() || (j.is_number_integer() && j.get<long long>() >= 0)))
            return std::unexpected(typeError(j, fd));
        const unsigned long long v = j.get<unsigned long long>();
        if (v > std::numeric_limits<uint32_t>::max()) return std::unexpected(typeError(j, fd));
        add ? r->AddUInt32(&msg, fd, static_cast<uint32_t>(v)) : r->SetUInt32(&msg, fd, static_cast<uint32_t>(v));
        return {};
    }
    case FieldDescriptor::CPPTYPE_ENUM: {
        int v = 0;
        if (j.is_string()) {
            const auto* ev = fd->enum_type()->FindValueByName(j.get<std::string>());
            if (!ev) return std::unexpected("unknown value " + j.dump() + " for enum " + fd->enum_type()->full_name());
            v = ev->number();
        } else if (j.is_number_integer() || j.is_number_unsigned()) {
            const long long n = j.get<long long>();
            if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
                return std::unexpected(typeError(j, fd));
            v = static_cast<int>(n);
        } else {
            return std::unexpected(typeError(j, fd));
        }
        add ? r->AddEnumValue(&msg, fd, v) : r->SetEnumValue(&msg, fd, v);
        return {};
    }
    case FieldDescriptor::CPPTYPE_MESSAGE: {
        if (!j.is_object()) return std::unexpected(typeError(j, fd));
        Message* sub = add ? r->AddMessage(&msg, fd) : r->MutableMessage(&msg, fd);
        return fill(j, *sub);
    }
    default: return std::unexpected(typeError(j, fd));
    }
}

bool sameFolded(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::expected<void, std::string> fill(const json& j, Message& msg)
{
    const Descriptor* d = msg.GetDescriptor();
    for (const auto& [key, value] : j.items()) {
        const FieldDescriptor* fd = d->FindFieldByName(key);
        for (int i = 0; !fd && i < d->field_count(); ++i)
            if (sameFolded(d->field(i)->name(), key)) fd = d->field(i);
        if (!fd || value.is_null()) continue;
        if (fd->is_repeated()) {
            if (!value.is_array()) return std::unexpected(typeError(value, fd));
            msg.GetReflection()->ClearField(&msg, fd);
            for (const json& e : value) {
                if (e.is_null() && fd->cpp_type() == FieldDescriptor::CPPTYPE_STRING) {
                    msg.GetReflection()->AddString(&msg, fd, {});
                    continue;
                }
                if (auto ok = setValue(e, msg, fd, true); !ok) return ok;
            }
        } else if (auto ok = setValue(value, msg, fd, false); !ok) {
            return ok;
        }
    }
    return {};
}

}  // namespace

std::string MessageFormat::enumText(const EnumDescriptor* e, int number)
{
    const auto* v = e->FindValueByNumber(number);
    return v ? v->name() : std::to_string(number);
}

std::optional<int> MessageFormat::enumValue(const Message& msg, int fieldNumber)
{
    const FieldDescriptor* fd = msg.GetDescriptor()->FindFieldByNumber(fieldNumber);
    if (!fd || fd->cpp_type() != FieldDescriptor::CPPTYPE_ENUM || fd->is_repeated()) return std::nullopt;
    if (msg.GetReflection()->HasField(msg, fd)) return msg.GetReflection()->GetEnumValue(msg, fd);
    if (const auto v = leftoverEnum(msg, fd)) return static_cast<int>(*v);
    return std::nullopt;
}

std::string MessageFormat::textForm(const Message& msg)
{
    std::string out;
    writeText(msg, "", out);
    return out;
}

std::string MessageFormat::jsonForm(const Message& msg)
{
    std::string out;
    writeJson(msg, out);
    return out + "\n";
}

std::string MessageFormat::jsonString(std::string_view s)
{
    std::string out = "\"";
    char buf[8];
    for (size_t i = 0; i < s.size();) {
        char32_t cp = 0;
        const size_t n = utf8At(s, i, cp);
        if (n == 0) {
            out += "\\ufffd";
            ++i;
            continue;
        }
        switch (cp) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '<': out += "\\u003c"; break;
        case '>': out += "\\u003e"; break;
        case '&': out += "\\u0026"; break;
        case 0x2028: out += "\\u2028"; break;
        case 0x2029: out += "\\u2029"; break;
        default:
            if (cp < 0x20) {
                std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(cp));
                out += buf;
            } else {
                out.append(s.substr(i, n));
            }
        }
        i += n;
    }
    return out + "\"";
}

std::expected<void, std::string> MessageFormat::fromJson(std::string_view text, Message& msg)
{
    json j;
    try {
        std::istringstream in{std::string(text)};
        in >> j;
    } catch (const json::exception& e) {
        return std::unexpected(std::string(e.what()));
    }
    if (j.is_null()) return {};
    if (!j.is_object()) return std::unexpected(typeError(j, nullptr));
    return fill(j, msg);
}

}  // namespace pt7pb
