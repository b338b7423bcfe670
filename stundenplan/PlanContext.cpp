#include "PlanContext.h"

#include "TWplFile.h"
#include "uOptions.h"

#include <QDebug>

TPlanContext::TPlanContext() : FOptions(std::make_unique<TVeltraplanOptions>(*this)) {}

TPlanContext::~TPlanContext() {
    // The file writes back on closing and reports through this context, which
    // must still be whole then.
    FFile.reset();
}

void TPlanContext::ResetOptions() { FOptions = std::make_unique<TVeltraplanOptions>(*this); }

void TPlanContext::SetFile(std::unique_ptr<TWplFile> file) {
    FFile.reset();
    FFile = std::move(file);
}

void TPlanContext::Message(const QString& text) const {
    if (OnMessage) OnMessage(text);
    else qWarning().noquote() << text;
}
