/*
 * Implements the settings accessors and the fatal report that ends the program when a service is
 * used with no engine.
 */
#include "foundation/TServices.h"

#include <cstdio>
#include <cstdlib>

TEngineSettings& EngineSettings() {
    return RequireService(Services().settings, "settings");
}

const TEngineSettings& EngineSettingsOrDefaults() {
    // Built once, then shared by every caller while the settings slot is empty.
    static const TEngineSettings kDefaults;
    const TEngineSettings* settings = Services().settings;
    return settings ? *settings : kDefaults;
}

void MissingService(const char* service) {
    std::fprintf(stderr,
                 "fatal: the engine's %s was used while no engine was built "
                 "(a program builds a TEngine before using the engine)\n",
                 service);
    // The flush makes the report reach stderr before abort ends the process.
    std::fflush(stderr);
    std::abort();
}
