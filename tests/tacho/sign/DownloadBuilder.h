#pragma once
// Small but well-formed card and VU downloads signed with the test chains, and helpers to
// find and change bytes of a download.

#include "TestChain.h"

#include <functional>

// ---- card downloads -----------------------------------------------------------------

struct CardBuildOptions {
    bool signatures = true;          // add the signature blocks
    bool gen2Application = false;    // add the second-generation application
    const Gen2Chain *gen2 = nullptr; // its chain (required with gen2Application)
    bool gen2Certificates = true;    // the second-generation certificate blocks
    uint8_t cardType = 1;            // as the application identification declares it (1 driver card)
};

// A driver card download: ICC, IC, the first-generation certificates and the signed EFs
// every driver card download carries (application identification, identification, events,
// faults, driver activity, vehicles used, places), and optionally the same
// EFs of the second-generation application with their certificates and signatures.
ByteVec makeCardDownload(const Gen1Chain &chain, const CardBuildOptions &opt = {});

// Offset of the data of the first block with this file identifier and appendix; throws when none.
size_t cardBlockData(const ByteVec &file, uint16_t fid, uint8_t appendix);
// Cuts that block (tag, length and data) out of the file.
void removeCardBlock(ByteVec &file, uint16_t fid, uint8_t appendix);
// Replaces the data of that block (same length).
void replaceCardBlock(ByteVec &file, uint16_t fid, uint8_t appendix, const ByteVec &data);

// ---- VU downloads -------------------------------------------------------------------

struct VuBuild {
    ByteVec bytes;
    // Offset of each transfer's first byte after its 2-byte tag, in file order:
    // overview, activities, events and faults, detailed speed, technical data.
    std::vector<size_t> transfers;
};

// Signs the first-generation overview's bytes after its tag (certificates included,
// signature excluded); by default the part from byte 388 on.
using OverviewSigner = std::function<ByteVec(const RsaTestKey &device, const ByteVec &body)>;

VuBuild makeGen1VuDownload(const Gen1Chain &chain, const OverviewSigner &overviewSigner = {});
// Second generation (TREP 0x21 ... 0x25); signatures of the size of the chain's device key.
VuBuild makeGen2VuDownload(const Gen2Chain &chain, bool signActivities = true);
