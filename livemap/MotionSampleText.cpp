#include "livemap/MotionSampleText.h"

#include <simdjson.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/core/JsonDepth.h"
#include "foundation/Reflection.h"

using engine::Quaternion;
using engine::Vector3;

namespace {

// One parser per thread, reused: the sample texts are small and frequent.
// Deeper nesting than the other readers take is refused here too (DEPTH_ERROR).
simdjson::dom::parser& Parser() {
    thread_local simdjson::dom::parser parser = [] {
        simdjson::dom::parser p;
        // Should this fail, the parser sizes itself at its first parse (default depth).
        if (p.allocate(simdjson::dom::MINIMAL_DOCUMENT_CAPACITY, engine::kMaxJsonDepth) != simdjson::SUCCESS)
            p = simdjson::dom::parser();
        return p;
    }();
    return parser;
}

// One member of a JSON object as the readers see it.
struct Member {
    enum class Kind { Missing, Null, Double, Int64, Uint64, String, Other } kind = Kind::Missing;
    double d = 0;
    std::int64_t i = 0;
    std::uint64_t u = 0;
    std::string_view s;
};

Member FromDom(const simdjson::dom::object& obj, std::string_view key) {
    Member m;
    simdjson::dom::element e;
    if (obj.at_key(key).get(e) != simdjson::SUCCESS) return m;
    switch (e.type()) {
        case simdjson::dom::element_type::NULL_VALUE: m.kind = Member::Kind::Null; break;
        case simdjson::dom::element_type::DOUBLE: m.kind = Member::Kind::Double; m.d = e.get_double().value_unsafe(); break;
        case simdjson::dom::element_type::INT64: m.kind = Member::Kind::Int64; m.i = e.get_int64().value_unsafe(); break;
        case simdjson::dom::element_type::UINT64: m.kind = Member::Kind::Uint64; m.u = e.get_uint64().value_unsafe(); break;
        case simdjson::dom::element_type::STRING: m.kind = Member::Kind::String; m.s = e.get_string().value_unsafe(); break;
        default: m.kind = Member::Kind::Other; break;
    }
    return m;
}

// A decimal number text in JSON form as the nearest double. Short ones
// (up to 15 digits, up to 22 after the point, no exponent) are exact by one
// division of two exactly held values; others go to from_chars.
bool Decimal(const char* p, const char* e, double& out) {
    static constexpr double kTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* q = p;
    const bool negative = q != e && *q == '-';
    if (negative) ++q;
    std::uint64_t m = 0;
    int digits = 0, after = -1;
    for (; q != e; ++q) {
        if (*q == '.') {
            after = 0;
            continue;
        }
        if (*q < '0' || *q > '9') break;   // an exponent
        m = m * 10 + std::uint64_t(*q - '0');
        if (m != 0) ++digits;
        if (after >= 0) ++after;
    }
    if (q == e && digits <= 15 && after <= 22) {
        const double v = double(m) / kTen[after < 0 ? 0 : after];
        out = negative ? -v : v;
        return true;
    }
    auto [end, ec] = std::from_chars(p, e, out);
    return ec == std::errc() && end == e;
}

// The sample texts are small flat objects; reading them without a document
// is several times faster. Only text that is plainly valid is read here:
// members whose values are numbers, texts without escapes, true, false or
// null, all ASCII. Anything else (nesting, escapes, other bytes, integers
// too long to be sure of, numbers a double cannot hold, many members,
// malformed text) goes to the full parser, so both give the same answer for
// every text.
class FlatObject {
public:
    // False: leave this text to the full parser.
    bool Parse(std::string_view json) {
        if (json.size() > 0xffff) return false;
        p_ = json.data();
        e_ = p_ + json.size();
        n_ = 0;
        Ws();
        if (p_ == e_ || *p_ != '{') return false;
        ++p_;
        Ws();
        if (p_ != e_ && *p_ == '}') {
            ++p_;
        } else {
            for (;;) {
                if (n_ == kMax || p_ == e_ || *p_ != '"') return false;
                Entry& entry = entries_[n_];
                if (!Text(entry.key, entry.keyLen)) return false;
                Ws();
                if (p_ == e_ || *p_ != ':') return false;
                ++p_;
                Ws();
                if (!Value(entry)) return false;
                ++n_;
                Ws();
                if (p_ == e_) return false;
                if (*p_ == ',') {
                    ++p_;
                    Ws();
                    continue;
                }
                if (*p_ != '}') return false;
                ++p_;
                break;
            }
        }
        Ws();
        return p_ == e_;
    }

    // The first member under `key`, as the full parser gives it.
    Member Find(std::string_view key) const {
        Member m;
        for (int k = 0; k < n_; ++k) {
            const Entry& entry = entries_[k];
            if (entry.keyLen != key.size() || std::memcmp(entry.key, key.data(), key.size()) != 0) continue;
            m.kind = entry.kind;
            const char* t = entry.text;
            const char* end = t + entry.textLen;
            switch (entry.kind) {
                case Member::Kind::String: m.s = std::string_view(t, entry.textLen); break;
                case Member::Kind::Int64: std::from_chars(t, end, m.i); break;   // checked while scanning
                case Member::Kind::Double: Decimal(t, end, m.d); break;
                default: break;
            }
            return m;
        }
        return m;
    }

private:
    static constexpr int kMax = 16;
    // Left uninitialised: filled as members are scanned.
    struct Entry {
        const char* key;
        const char* text;
        std::uint16_t keyLen;
        std::uint16_t textLen;
        Member::Kind kind;
    };

    void Ws() {
        while (p_ != e_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
    }
    static bool Digit(char c) { return c >= '0' && c <= '9'; }

    // At a quote: a text of printable ASCII without escapes.
    bool Text(const char*& out, std::uint16_t& len) {
        const char* start = ++p_;
        while (p_ != e_) {
            const unsigned char c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                out = start;
                len = static_cast<std::uint16_t>(p_ - start);
                ++p_;
                return true;
            }
            if (c == '\\' || c < 0x20 || c >= 0x80) return false;
            ++p_;
        }
        return false;
    }

    bool Literal(std::string_view word) {
        if (static_cast<std::size_t>(e_ - p_) < word.size() || std::memcmp(p_, word.data(), word.size()) != 0)
            return false;
        p_ += word.size();
        return true;
    }

    bool Value(Entry& entry) {
        if (p_ == e_) return false;
        const char c = *p_;
        entry.text = p_;
        entry.textLen = 0;
        if (c == '"') {
            entry.kind = Member::Kind::String;
            return Text(entry.text, entry.textLen);
        }
        if (c == 'n') {
            entry.kind = Member::Kind::Null;
            return Literal("null");
        }
        if (c == 't' || c == 'f') {
            entry.kind = Member::Kind::Other;
            return Literal(c == 't' ? "true" : "false");
        }
        if (c == '-' || Digit(c)) return Number(entry);
        return false;
    }

    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
    bool Number(Entry& entry) {
        const char* start = p_;
        if (*p_ == '-') ++p_;
        if (p_ == e_ || !Digit(*p_)) return false;
        if (*p_ == '0') {
            ++p_;
        } else {
            while (p_ != e_ && Digit(*p_)) ++p_;
        }
        const std::size_t intDigits = static_cast<std::size_t>(p_ - start) - (*start == '-' ? 1 : 0);
        bool integer = true, exponent = false;
        if (p_ != e_ && *p_ == '.') {
            integer = false;
            ++p_;
            if (p_ == e_ || !Digit(*p_)) return false;
            while (p_ != e_ && Digit(*p_)) ++p_;
        }
        if (p_ != e_ && (*p_ == 'e' || *p_ == 'E')) {
            integer = false;
            exponent = true;
            ++p_;
            if (p_ != e_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ == e_ || !Digit(*p_)) return false;
            while (p_ != e_ && Digit(*p_)) ++p_;
        }
        entry.textLen = static_cast<std::uint16_t>(p_ - start);
        if (integer) {
            // Negative zero and integers near the 64-bit limits: the full parser decides.
            if (intDigits > 18 || (*start == '-' && start[1] == '0')) return false;
            entry.kind = Member::Kind::Int64;
            return true;
        }
        entry.kind = Member::Kind::Double;
        // Without an exponent a number this short is well inside a double's
        // range; with one it is converted now, so one out of range is left
        // to the full parser whether or not it is read.
        if (!exponent) return entry.textLen < 300;
        double d = 0;
        return Decimal(start, p_, d) && std::isfinite(d) && (d != 0 || Zero(start, p_));
    }

    // A number text whose digits are all zero.
    static bool Zero(const char* p, const char* e) {
        for (; p != e && *p != 'e' && *p != 'E'; ++p)
            if (*p >= '1' && *p <= '9') return false;
        return true;
    }

    const char* p_ = nullptr;
    const char* e_ = nullptr;
    int n_ = 0;
    Entry entries_[kMax];
};

// Runs `read` on the object in `json` (false when it is not one).
template <class Read>
bool WithObject(std::string_view json, Read&& read) {
    FlatObject flat;
    if (flat.Parse(json)) return read([&flat](std::string_view key) { return flat.Find(key); });
    simdjson::dom::element root;
    simdjson::dom::object obj;
    if (Parser().parse(json.data(), json.size(), true).get(root) != simdjson::SUCCESS ||
        root.get_object().get(obj) != simdjson::SUCCESS)
        return false;
    return read([&obj](std::string_view key) { return FromDom(obj, key); });
}

// A member as a double: a JSON number or a decimal text. Missing reads as 0.
bool Number(const Member& m, double& out, bool required = false) {
    switch (m.kind) {
        case Member::Kind::Missing:
        case Member::Kind::Null: out = 0; return !required;
        case Member::Kind::Double: out = m.d; return true;
        case Member::Kind::Int64: out = double(m.i); return true;
        case Member::Kind::Uint64: out = double(m.u); return true;
        case Member::Kind::String: {
            std::string_view t = m.s;
            while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
            while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
            if (!t.empty() && t.front() == '+') t.remove_prefix(1);
            auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
            return ec == std::errc() && end == t.data() + t.size() && !t.empty();
        }
        default: return false;
    }
}

bool Float(const Member& m, float& out) {
    double d = 0;
    if (!Number(m, d)) return false;
    out = static_cast<float>(d);
    return std::isfinite(out);
}

}  // namespace

bool MotionSampleText::ReadPos(std::string_view json, Vector3& out) {
    return WithObject(json, [&out](auto&& at) {
        Vector3 v;
        if (!Float(at("x"), v.x) || !Float(at("y"), v.y) || !Float(at("z"), v.z)) return false;
        out = v;
        return true;
    });
}

bool MotionSampleText::ReadRot(std::string_view json, Quaternion& out) {
    return WithObject(json, [&out](auto&& at) {
        Quaternion q(0, 0, 0, 0);
        if (!Float(at("x"), q.x) || !Float(at("y"), q.y) || !Float(at("z"), q.z) || !Float(at("w"), q.w))
            return false;
        const double n =
            std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
        if (!(n >= 1e-6)) return false;
        out = Quaternion(float(q.x / n), float(q.y / n), float(q.z / n), float(q.w / n));
        return true;
    });
}

bool MotionSampleText::ReadInfo(std::string_view json, RobotCarStateModel& out) {
    return WithObject(json, [&out](auto&& at) {
        RobotCarStateModel m;
        if (!Float(at("CurEngineRpmSpeed"), m.CurEngineRpmSpeed) || !Float(at("CurCarSpeed"), m.CurCarSpeed) ||
            !Float(at("SteeringAngle"), m.SteeringAngle))
            return false;
        const Member g = at("GearsType");
        if (g.kind == Member::Kind::String) {
            auto parsed = refl::EnumParse<GearsType>(g.s);
            if (!parsed) return false;
            m.gearsType = *parsed;
        } else if (g.kind != Member::Kind::Missing && g.kind != Member::Kind::Null) {
            if (g.kind != Member::Kind::Int64 || g.i < INT32_MIN || g.i > INT32_MAX) return false;
            m.gearsType = static_cast<GearsType>(g.i);
        }
        out = m;
        return true;
    });
}

bool MotionSampleText::ReadLatLon(std::string_view signal, double& lat, double& lon) {
    return WithObject(signal, [&lat, &lon](auto&& at) {
        return Number(at("s23"), lat, true) && Number(at("s22"), lon, true);
    });
}
