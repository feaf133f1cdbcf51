/*
 * Registers the published properties of the four fixture classes through the QOR macros, one list
 * per class. Day, Stamp, Clock and OnChange pass an explicit type as second argument, while the
 * other fields leave it to the macro. Fixed and Total go through accessors instead of a field, and
 * Fixed has a getter only.
 */
#include "ObjectFixture.h"

using namespace fixture;

QOR_DEFINE_BUSINESS_CLASS(TSubItem, QOR_FIELD(Name))

QOR_DEFINE_BUSINESS_CLASS(TFixtureItem, QOR_FIELD(Name), QOR_FIELD(Count), QOR_FIELD(Paid),
                          QOR_FIELD(Day, PropTypes::TDate), QOR_FIELD(Amount), QOR_FIELD(Sub),
                          QOR_FIELD(Link), QOR_FIELD(Letters), QOR_FIELD(Color), QOR_FIELD(Tri),
                          QOR_FIELD(Rate), QOR_FIELD(Stamp, PropTypes::TDateTime),
                          QOR_FIELD(Clock, PropTypes::TTime), QOR_FIELD(Big), QOR_FIELD(Small),
                          QOR_FIELD(Wide), QOR_FIELD(Initial), QOR_FIELD(Note),
                          QOR_FIELD(OnChange, kNotifyEvent), QOR_FIELD(Values), QOR_FIELD(Where),
                          QOR_FIELD(Pair), QOR_FIELD(Foreign), QOR_READONLY_PROPERTY(Fixed, GetFixed),
                          QOR_PROPERTY(Total, GetTotal, SetTotal))

QOR_DEFINE_BUSINESS_CLASS(TOtherItem, QOR_FIELD(Name), QOR_FIELD(Count), QOR_FIELD(Paid), QOR_FIELD(Amount),
                          QOR_FIELD(Letters), QOR_FIELD(Only), QOR_FIELD(Sub))

QOR_DEFINE_BUSINESS_CLASS(TDerivedItem, QOR_FIELD(Extra))
