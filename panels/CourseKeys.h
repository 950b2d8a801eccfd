#pragma once
// The five field-test courses: their keys in course and evaluation records
// and the map's lower-case line types. A record belongs to the first course
// whose key its own key contains.
#include <array>
#include <optional>
#include <string>
#include <string_view>

struct CourseKeys {
    struct Course {
        std::string_view key;
        std::string_view shortForm;
    };
    static constexpr std::array<Course, 5> All = {{{"JQRZJZW", "zjzw"},
                                                   {"JQRQXXS", "qxxs"},
                                                   {"JQRCFTC", "cftc"},
                                                   {"JQRPDDDTCHQB", "pdddtchqb"},
                                                   {"JQRDCRK", "dcrk"}}};

    static std::optional<std::size_t> IndexOf(std::string_view courseKey) {
        for (std::size_t i = 0; i < All.size(); ++i)
            if (courseKey.find(All[i].key) != std::string_view::npos) return i;
        return std::nullopt;
    }
};
