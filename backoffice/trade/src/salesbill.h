#pragma once

#include "tavro/trade/salesbill.h"
