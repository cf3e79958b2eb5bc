/*
 * Looks the entry up by the document's own address; one call pairs with one GetXmlByName.
 */
#include "core/xml_ref.h"

#include <kov/repository.h>

void ReleaseXmlReference(const pugi::xml_document* doc) {
    if (!doc || !KOV::g_repository) return;
    if (KOV::KC_RESOURCE* entry = KOV::g_repository->FindByHandle(doc)) --entry->m_use_count;
}
