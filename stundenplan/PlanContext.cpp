#include "PlanContext.h"

#include "TWplFile.h"
#include "uOptions.h"

#include <QDebug>

TPlanContext* TPlanContext::s_active = nullptr;

TPlanContext& TPlanContext::Library() {
    static TPlanContext context;
    return context;
}

TPlanContext::TPlanContext() : FOptions(std::make_unique<TVeltraplanOptions>(*this)) {}

TPlanContext::~TPlanContext() {
    // The file writes back on closing and reports through this context.
    TPlanContextScope scope(*this);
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

TPlanContextScope::TPlanContextScope(TPlanContext& context) : FPrevious(TPlanContext::s_active) {
    TPlanContext::s_active = &context;
}

TPlanContextScope::~TPlanContextScope() { TPlanContext::s_active = FPrevious; }
