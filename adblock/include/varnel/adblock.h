#pragma once

/* The C interface of the ad-block library. Strings are NUL-terminated UTF-8; every string returned is owned
   by the caller until it is handed to varnel_adblock_free. Every function may be called from any thread. */

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VARNEL_ADBLOCK_EXPORT __attribute__((visibility("default")))

VARNEL_ADBLOCK_EXPORT bool varnel_adblock_initialize(void);
VARNEL_ADBLOCK_EXPORT bool varnel_adblock_configure(bool enabled, const char* allowed_hosts_json);
VARNEL_ADBLOCK_EXPORT bool varnel_adblock_matches(const char* url, const char* source_url,
                                                  const char* page_url, const char* request_type,
                                                  const char* method, bool ignore_allowed_hosts);
VARNEL_ADBLOCK_EXPORT char* varnel_adblock_cosmetic_script(const char* page_url, const char* dom_json,
                                                           bool ignore_allowed_hosts);
VARNEL_ADBLOCK_EXPORT void varnel_adblock_free(char* s);
VARNEL_ADBLOCK_EXPORT char* varnel_adblock_license_notice(void);
VARNEL_ADBLOCK_EXPORT int64_t varnel_adblock_bundle_version(void);
VARNEL_ADBLOCK_EXPORT char* varnel_adblock_bundle_date(void);

#ifdef __cplusplus
}
#endif
