/*
 * Reads connection settings, using fallbacks, and marks two keys as secret.
 */
#include "net/NetSettings.h"

#include "engine/app/Settings.h"

std::string NetSettings::Get(const char* key, const char* fallback) {
    return engine::Settings::Main().GetString(key, fallback);
}

double NetSettings::ReconnectMinSpacing() {
    double v = engine::Settings::Main().GetDouble(kReconnectMinSpacing, kDefaultReconnectMinSpacing);
    // A negative setting means no spacing: -5 gives 0.
    return v < 0 ? 0 : v;
}

void NetSettings::MarkSecrets() {
    auto& s = engine::Settings::Main();
    s.MarkSecret(kReviewToken);
    s.MarkSecret(kAuthCodeText);
}
