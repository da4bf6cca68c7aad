#pragma once

#include <QString>

namespace varnel::browser {

// The script that asks a task tab's page whether it has settled: one expression for the isolated world
// answering the JSON text of {"url", "state", "hasBody", "documentToken"}. The document keeps the first
// token it is given for its whole life, so the token changes exactly when a new document loads.
QString agentReadinessProbe(const QString& token);

}  // namespace varnel::browser
