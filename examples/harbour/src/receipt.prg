/* One line per item, then the total. Sums are kept in cents. */

#include "shop.ch"

PROCEDURE PrintReceipt( aItems )

   LOCAL aItem
   LOCAL nLine
   LOCAL nTotal := 0

   ? PadR( "Item", WIDTH_NAME ) + PadL( "Qty", WIDTH_QTY ) + ;
      PadL( "Price", WIDTH_PRICE ) + PadL( "Total", WIDTH_TOTAL )
   RULE
   FOR EACH aItem IN aItems
      nLine := LineCents( aItem[ ITEM_QTY ], aItem[ ITEM_PRICE ] )
      nTotal += nLine
      ? PadR( aItem[ ITEM_NAME ], WIDTH_NAME ) + Str( aItem[ ITEM_QTY ], WIDTH_QTY ) + ;
         Money( LineCents( 1, aItem[ ITEM_PRICE ] ), WIDTH_PRICE ) + Money( nLine, WIDTH_TOTAL )
   NEXT
   RULE
   ? PadR( "Total", WIDTH_NAME + WIDTH_QTY + WIDTH_PRICE ) + Money( nTotal, WIDTH_TOTAL )

   RETURN
