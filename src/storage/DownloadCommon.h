#pragma once
// Pieces shared by card and VU storage (TTachoFile::FileHasImported and
// TTachoFile::UpdateActivityDataInfo are defined in DownloadCommon.cpp).

// True when a DOWNLOAD_INFO row with that state means the file is in the archive already:
// stored (0), or stored with a failed signature check (201) under the same signature setting.
// Refused files (200, 300) can always be imported again.
bool downloadCountsAsImported(int downloadState, int chkFirmaDisabled, bool vuNoFirma);

// The data module is there with an open archive: storage steps need it, and a statement on a
// closed one must never be attempted.
bool archiveOpen();
