From: Alice Sender <alice@example.com>
To: user@example.org
Subject: [cm09] EmailMessage test

--===============0007038994537287696==

Hello,
see the attachments.

--===============0007038994537287696==
 
 This file attachment processed by:
 ATTXFER version VERSION - MIME to UU attachment converter for UUCP mail
 
 Original attachment File Name: chart.svg                                         
 
begin 644 chart.svg
MG\2^LONG+J.P,1I7[<\`AZHO1PK:C214YK>CMK"#J;MO!W0:^0`/R#_0'$E.
M7<EOO;SP5L30LTD2Z9[Z-&L#>=0&5@J@]CXB-\1_#NHC/*.3:C?(B9H"<!(7
M?%UXHNJ><HSW(AX@2O:;X$,F3MRO(=UF.@HO#:]$-!YM5*TB^F6N-^SL]'#F
M4"'!V,WWSW7E;\9Y\^UHGHT$-UP2+ZU!U]8NH(6(VT"YN"EO&>L/4GT]+$!2
MEM/5LY6BN+3I(E?)8GT*NX:P4MP[/35>-[197A_Y9E,#>*<%?1&@SR[L.0TM
M56T#\M#4'\9%2<FIG\U/Z&X;B##J7&L"):NDS'M9`ZYE*]^A0%V+`5$9'4%-
M4@M6[-%;"I8.[)Q#G5P2Q:EJWN*0%B(?0@H\_<OT^GI(V/FI/Q3(.JK%?B''
M<]+@U5]#A/">ICNV\3C)!Z4.G6;I(<BDNMW3[:$&Q.-9)G@YYBX#@RE@;/16
HH[4J'Q<A)&5%O.2H3)]&T#^\%/H0Z01@Z-"=S$^8)7#`@'3#ZU$0ZP``
`
end
