#pragma once
// The list of every setting a program reads: its key, its default and one
// line of meaning. The program's one table fills the commented example file
// (--print-settings), the generated settings page, the refusal of unknown keys
// and the keys that repeat another one (a service base) unless set on their own.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Settings;

struct SettingEntry {
    std::string key;
    std::string defaultValue;  // as the text a settings file would hold; empty: none
    std::string meaning;       // one line
    bool secret = false;       // its value never reaches a log nor the printed file
    // When set and the key is not set on its own, the key takes the value of
    // `fillFrom` (itself possibly filled), through `fill` when given.
    std::string fillFrom;
    std::function<std::string(const std::string&)> fill;
    std::string section;  // heading the entry sits under (set by SettingsTable::Section)
};

class SettingsTable {
public:
    // Entries added after this sit under the heading.
    SettingsTable& Section(std::string title);
    // A key is added once; a second entry for it throws std::logic_error.
    SettingsTable& Add(SettingEntry entry);
    SettingsTable& Add(std::string key, std::string defaultValue, std::string meaning);
    SettingsTable& Secret(std::string key, std::string defaultValue, std::string meaning);
    // Filled from `from` (through `fill`) unless set on its own; `defaultValue`
    // when neither is set.
    SettingsTable& FilledFrom(std::string key, std::string defaultValue, std::string from, std::string meaning,
                              std::function<std::string(const std::string&)> fill = {});

    const SettingEntry* Find(std::string_view key) const;
    const std::vector<SettingEntry>& Entries() const { return entries_; }

    // Keys in `keys` that the table does not list, in their order.
    std::vector<std::string> UnknownKeys(const std::vector<std::string>& keys) const;
    void MarkSecrets(Settings& settings) const;
    // Sets every unset key that is filled from another one, in table order.
    void FillDerived(Settings& settings) const;

    // A settings file `Settings::LoadFile` reads back: keys set in `settings`
    // are written as values, the others as comments holding their default;
    // secret values are never written.
    std::string ExampleFile(const Settings& settings) const;
    // The settings page: one table per section, every key with its default
    // and meaning.
    std::string Markdown() const;

private:
    std::vector<SettingEntry> entries_;
    std::string section_;
};

}  // namespace engine
