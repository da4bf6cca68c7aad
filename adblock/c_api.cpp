/*
 * Exposes the process-wide library object as plain C functions. Each call that needs this object
 * fetches it through processLibrary() inside its try block, so a throw while obtaining it is
 * caught just like one from the call itself. Strings go out as raw pointers, and
 * varnel_adblock_free hands them back to the library.
 */
#include "library.h"
#include "varnel/adblock.h"

// Each function turns any fault into its failure value: nothing may unwind into a C caller.

extern "C" {

bool varnel_adblock_initialize(void) {
  try {
    return adblock::processLibrary().initialize();
  } catch (...) {
    return false;
  }
}

bool varnel_adblock_configure(bool enabled, const char* allowed_hosts_json) {
  try {
    return adblock::processLibrary().configure(enabled, allowed_hosts_json);
  } catch (...) {
    return false;
  }
}

bool varnel_adblock_matches(const char* url, const char* source_url, const char* page_url,
                            const char* request_type, const char* method, bool ignore_allowed_hosts) {
  try {
    return adblock::processLibrary().matches(url, source_url, page_url, request_type, method,
                                             ignore_allowed_hosts);
  } catch (...) {
    // A fault reads as "no match" to the caller.
    return false;
  }
}

char* varnel_adblock_cosmetic_script(const char* page_url, const char* dom_json, bool ignore_allowed_hosts) {
  try {
    return adblock::processLibrary().cosmeticScript(page_url, dom_json, ignore_allowed_hosts);
  } catch (...) {
    return nullptr;
  }
}

// releaseString is static, so releasing a string does not go through processLibrary().
void varnel_adblock_free(char* s) { adblock::Library::releaseString(s); }

char* varnel_adblock_license_notice(void) {
  try {
    return adblock::processLibrary().licenseNotice();
  } catch (...) {
    return nullptr;
  }
}

int64_t varnel_adblock_bundle_version(void) {
  try {
    return adblock::processLibrary().bundleVersion();
  } catch (...) {
    // A caller cannot tell a fault from a version that is really 0.
    return 0;
  }
}

char* varnel_adblock_bundle_date(void) {
  try {
    return adblock::processLibrary().bundleDate();
  } catch (...) {
    return nullptr;
  }
}

}  // extern "C"
