From sender Tue Dec 22 10:00:00 2026 remote from mailhost
 
 
Subject: [cm15] mailutils test
To: <user@example.org>
User-Agent: mail (GNU Mailutils 3.15)
Date: Fri, 25 Dec 2026 09:28:20 +0000

--1804289383-1798190900=:6656
 
 
 
Content-ID: <20261225092820.6656@vm>

Hello,
see the files.


 
 This file attachment processed by:
 ATTXFER version VERSION - MIME to UU attachment converter for UUCP mail
 
 Original attachment File Name: Übersicht märz.xls                              
 
begin 644 Übersic.xls
M/QU4$(;D#=C,YJ4PWCGY=B_%JA-VB]_]&.X#B9J>O_C4OS4Z]V*:&5[O(FVK
MR%;I0NVT[66P^*F)@D"'=#RV(=>>7@;_RMO\_1[Z4U.3;T#_`4"+<=WQ/LR4
MHAK:X*H@%A^2T@Z0N\5]?0)K.\C^[6B46%IA]O(Q2WZC:ZV"UL-L]B1`"C:T
M8$R63&7@@)1)T"_*M14S1!E9$K*XG7X@*ST-F+E=_"AJI54NZ+)FCHHL8\-F
MRC]!U9N2-Y]1._B"P1F:S::.HDH/57JH`'KBLY&"1!=#3?L-&/*[\$U3.0V9
MQ3K/CKFGIE51O@W^IRQT1<+;9FL$,D>K#C(67)1U+S.Z3^I12K&!<I[@<,_G
M_K$\X`&3Y0^1]0M<)W^-?/$1IT^E[G+1,-Z[P@37Z%%E<CQDP%]#3L[@$'5Z
MB4WO2XO.:9/MQ1E#!S4QS[+MAVQEY,>FO.7"G\6HE0?N["'4.R3O)F`FO*D'
M"7X`M[E"Z>@^Z_9Q$9P34P:AASNP4DN[+R?4?6=O@01LF?BDC]=2QX[LV_,9
MD\RXO5KA="9=JI6@[^U#=M0=Z'`4[O07PM&'8**[TRD@>AH1@\'@1WS.X;S<
M"1B3=4_$+;-EP2]Q%HR$/'N"H#23:HSQB"@09*DR"I@K0)UAS:+D0Z?T-U.(
%0?CAGU\`
`
end
