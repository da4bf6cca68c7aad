#pragma once

#include "foundation/json.h"

#include <QMap>
#include <QString>
#include <QStringView>

#include <initializer_list>
#include <optional>

// The pieces the agent's page scripts are assembled from. Every script is one function expression
// called at once: the isolated world is shared with other scripts of the app and evaluates global
// code, so helpers declared at the top level would leak into it. Values from outside reach a script
// only as JSON literals.
namespace varnel::agent::page_script {

// A JavaScript literal of the value: a JSON string, null, or a JSON value.
QString literal(const QString& text);
QString literal(const std::optional<QString>& text);
QString literal(const foundation::Json& value);
// An expression that yields a fresh object with exactly these own keys, prototype included: a JSON
// object written as an object literal would treat a "__proto__" key as the prototype.
QString objectLiteral(const QMap<QString, QString>& map);

// "var NAME = value;" on a line of its own; the value is code, normally a literal from above.
QString constant(const char* name, const QString& value);

// The app's own values on the window: varnelOwnOf(name) reads one, varnelKeep(name, value) writes one.
QStringView windowSlots();
// Element, form and sensitivity helpers, the window slots among them; they open every guarded script.
QStringView baseHelpers();
// The page's public text; stands alone, so that reading a shared tab needs nothing else.
QStringView publicTextHelpers();
// Product, cart and sign-in helpers; they need the base helpers.
QStringView shoppingHelpers();
// Writes a value the way a user's typing would reach the page's own scripts.
QStringView valueWriter();

// Leaves the enclosing function with the stale result unless the page still carries the
// observation's nonce and address; with an element ID, also unless that element is still there and
// available, which it then holds in `el`.
QString guard(const QString& nonce, const QString& url, const std::optional<QString>& elementId);

// "(function () { 'use strict'; <parts> })()".
QString expression(std::initializer_list<QStringView> parts);
// The body of an asynchronous script: the parts run in an async function whose promise is the
// script's value.
QString asyncBody(std::initializer_list<QStringView> parts);

}  // namespace varnel::agent::page_script
