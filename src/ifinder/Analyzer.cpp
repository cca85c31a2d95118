// The base of every step of one tube image analysis.
#include "ifinder/Analyzer.h"

#include "ifinder/FullAnalysis.h"
#include "ifinder/interface_Node.h"

Analyzer::Analyzer(FullAnalysis* owner) : super(owner)
{
    super->markers = interface_Node::instance();
}
