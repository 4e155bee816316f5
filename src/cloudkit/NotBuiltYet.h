/*
 * Gives unfinished functions a body that throws CloudError when run.
 */
#pragma once
#include "CloudErrors.h"
#define VELMORA_NOT_BUILT_YET throw ::Velmora::CloudKit::CloudError(QStringLiteral("not built yet"))
