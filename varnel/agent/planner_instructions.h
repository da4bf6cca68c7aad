#pragma once

#include <QString>

// The instructions every planning request carries to the model, as plain prose with hard line breaks.
namespace varnel::agent::planner_instructions {

// Opens the task specification; the user's request follows it, and both fit 4,000 characters for any
// request the browser accepts (up to 2,000).
const QString& task();
// One line each.
const QString& safety();
const QString& copyright();
// How the finished answer is written and what it may cite.
const QString& answer();
// Plans, questions for the user, shopping comparisons and carts.
const QString& planQuestionsAndShopping();

}  // namespace varnel::agent::planner_instructions
