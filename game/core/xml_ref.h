#pragma once
/// Giving back the reference GetXmlByName took on a document of the repository.

namespace pugi {
class xml_document;
}

/// Lowers the use count of the repository entry holding `doc`; nothing for null or an unknown one.
void ReleaseXmlReference(const pugi::xml_document* doc);
