/*
 * Wraps each function in a heap-allocated receiver that this object owns, and hands out a plain
 * pointer to it.
 */
#pragma once

#include "VyPDFDocumentView.h"

#include <functional>
#include <memory>
#include <vector>

// Report receivers that run a function, kept by the test until it ends.
class VyTestReportReceivers
{
public:
    VyPDFReportReceiver *receiver(std::function<void(VyReport *)> p_function)
    {
        m_receivers.push_back(std::make_unique<FunctionReceiver>(std::move(p_function)));
        return m_receivers.back().get();
    }
    // Destroys the receivers, so every pointer from receiver() dangles afterwards.
    void clear() { m_receivers.clear(); }

private:
    class FunctionReceiver : public VyPDFReportReceiver
    {
    public:
        explicit FunctionReceiver(std::function<void(VyReport *)> p_function) : m_function(std::move(p_function)) { }
        void receiveReport(VyReport *p_report) override { m_function(p_report); }

    private:
        std::function<void(VyReport *)> m_function;
    };
    // Held through unique_ptr so that pointers already handed out stay valid when the vector
    // reallocates.
    std::vector<std::unique_ptr<FunctionReceiver>> m_receivers;
};
