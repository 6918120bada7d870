#pragma once

#include <juce_core/juce_core.h>

// Reads the XML document out of a saved state blob ("VC2!", length, UTF-8
// text). Returns null for anything that is not a well-formed document of the
// kind the instrument writes: a blob too short or of another format, text that
// is not UTF-8, a document type declaration or entity, an encoding other than
// UTF-8, or nesting deeper than any saved state needs. Such blobs come from
// broken or hostile files and must never reach the XML parser.
std::unique_ptr<juce::XmlElement> parseStateBlob (const void* data, int sizeInBytes);
