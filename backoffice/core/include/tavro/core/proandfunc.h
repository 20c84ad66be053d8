#pragma once

// The back office's routine library: every shared routine forms and other libraries call.
#include "tavro/core/billno.h"
#include "tavro/core/config.h"
#include "tavro/core/datasetsql.h"
#include "tavro/core/dbadmin.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/modulestore.h"
#include "tavro/core/rights.h"
#include "tavro/core/textdate.h"
#include "tavro/platform/inifile.h"
#include "tavro/platform/xlswriter.h"
#include "tavro/widgets/messages.h"
