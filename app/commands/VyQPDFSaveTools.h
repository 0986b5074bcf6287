#pragma once

// Installs qpdf as the tool that protects and shrinks saved documents
// (VyPDFDocument::setSaveTools). qpdf is looked up at every run, so a tool
// installed or removed while the program runs is noticed.
namespace VyQPDFSaveTools {
void install();
}
