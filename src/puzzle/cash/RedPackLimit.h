#pragma once
// The kinds of condition a starter packet can be held back by.

enum class RedPackLimit { None = 0, AdCount = 1, Score = 2, LoginDay = 3 };
