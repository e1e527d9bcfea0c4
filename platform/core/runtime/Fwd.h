/*
 * Declares the runtime and value classes without defining them, so headers can name them in
 * pointers and signatures, and makes Id the owning reference to any object.
 */
#pragma once

#include "Ref.h"

namespace core {

class Object;
class Class;
class Protocol;
class Selector;
class Invocation;
class Argument;
class String;
class MutableString;
class Number;
class DecimalNumber;
class Date;
class CalendarDate;
class Data;
class MutableData;
class Array;
class MutableArray;
class Dictionary;
class MutableDictionary;
class Set;
class MutableSet;
class Null;
class Value;
class Exception;
class AttributedString;
class MutableAttributedString;

using Id = Ref<Object>;

} // namespace core
