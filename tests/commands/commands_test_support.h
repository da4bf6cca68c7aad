#pragma once

#include <QString>
#include "print_qstring.h"

#include <gtest/gtest.h>

#include <ostream>
