/*
 * Wraps one SiteConfiguration in the member `result`, the outer level of the reply.
 */
#pragma once
// The whole site-configuration reply.
#include "foundation/Reflection.h"
#include "livemap/SiteConfiguration.h"

struct SiteConfigurationReq {
    SiteConfiguration result;
    GS_RECORD(SiteConfigurationReq, "SiteConfigurationReq", result)
};
