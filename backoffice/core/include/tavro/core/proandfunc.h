#pragma once

// The back office's routine library: every shared routine forms and other libraries call.
#include "tavro/core/datasetsql.h"
#include "tavro/core/dbadmin.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/messages.h"
#include "tavro/core/modulestore.h"
